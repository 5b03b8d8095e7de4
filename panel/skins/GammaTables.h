#pragma once
// The gamma tables of the skin blits: bytes to linear light in 14-bit fixed point (16384 = 1.0,
// exponent 2.2) and back by an eight-step bisection over the midpoints between neighbours.
// Built once per process on first use; read-only afterwards, so any thread may read them.

#include <array>
#include <cstdint>

namespace quillon::skins {

struct GammaTables {
  std::array<std::int32_t, 256> linearFromByte;
  std::array<std::int32_t, 256> byteThresholds;
};

const GammaTables& Gamma();

// The largest byte i in 1..255 whose threshold lies below v, else 0; a value exactly on a
// threshold goes to the lower byte.
inline std::uint32_t ByteFromLinear(const GammaTables& g, std::int32_t v) {
  std::uint32_t i = 0;
  for (std::uint32_t step = 128; step != 0; step >>= 1)
    if (g.byteThresholds[i + step] < v) i += step;
  return i;
}

// The gamma-correct mix of channel byte `over` onto `under`, where `weight` (0..16384) of
// `under` shows through.
inline std::uint32_t MixLinear(const GammaTables& g, std::uint32_t over, std::uint32_t under,
                               std::int32_t weight) {
  const std::int32_t top = g.linearFromByte[over];
  const std::int64_t span = static_cast<std::int64_t>(g.linearFromByte[under]) - top;
  return ByteFromLinear(g, top + static_cast<std::int32_t>(span * weight / 16384));
}

}  // namespace quillon::skins
