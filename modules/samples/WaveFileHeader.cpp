/*
 * Lays out a WAV header in memory at fixed offsets, with Put writing the numbers low byte first.
 */
#include "modules/samples/WaveFileHeader.h"

#include <algorithm>
#include <cstring>

namespace quillon {
namespace {
void Put(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
}  // namespace

std::array<std::uint8_t, kWaveHeaderBytes> WaveFileHeader(std::int32_t channels, std::int32_t bits,
                                                          float sampleRate, std::int64_t frames) {
  std::array<std::uint8_t, kWaveHeaderBytes> h{};
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  // Capped so that the 36 added to it below still fits in 32 bits. 100 stereo frames of 16 bits
  // make 100 * 16 / 8 * 2 = 400 bytes.
  const std::int64_t dataBytes = std::min(frames * bits / 8 * channels, kLargestWaveData);
  std::memcpy(h.data(), "RIFF", 4);
  // A RIFF size leaves out the 8 bytes of its own id and size field: 44 - 8 = 36, plus the
  // samples.
  Put(h.data() + 4, static_cast<std::uint32_t>(dataBytes + 36), 4);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  Put(h.data() + 16, 16, 4);
  Put(h.data() + 20, bits == 32 ? 3 : 1, 2);
  Put(h.data() + 22, static_cast<std::uint32_t>(channels), 2);
  Put(h.data() + 24, rate, 4);
  Put(h.data() + 28, rate * static_cast<std::uint32_t>(channels * bits / 8), 4);
  Put(h.data() + 32, static_cast<std::uint32_t>(channels * (bits / 8)), 2);
  Put(h.data() + 34, static_cast<std::uint32_t>(bits), 2);
  std::memcpy(h.data() + 36, "data", 4);
  Put(h.data() + 40, static_cast<std::uint32_t>(dataBytes), 4);
  return h;
}

}  // namespace quillon
