#pragma once
// Unsigned integers to and from little-endian bytes, independent of the host's order.

#include <concepts>
#include <cstdint>
#include <vector>

namespace quillon::platform {

template <std::unsigned_integral T>
T LoadLittleEndian(const std::uint8_t* bytes) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(bytes[i]) << (8 * i);
  return value;
}

template <std::unsigned_integral T>
void AppendLittleEndian(std::vector<std::uint8_t>& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace quillon::platform
