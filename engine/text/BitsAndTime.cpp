/*
 * Small arithmetic helpers without shared state: flag bits, subnormal detection, byte swapping and
 * conversion between milliseconds and samples.
 */
#include "engine/text/BitsAndTime.h"

#include <bit>

namespace quillon {

bool SetFlagBits(std::int32_t& word, std::int32_t mask, bool on) {
  const std::int32_t before = word;
  word = on ? (word | mask) : (word & ~mask);
  return word == before;
}

bool IsDenormal(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

void BigEndianToHost32(std::int32_t* words, std::int32_t count) {
  static_assert(std::endian::native == std::endian::little);
  if (!words) return;
  for (std::int32_t i = 0; i < count; ++i) {
    // Unsigned, so the right shifts bring in zeros instead of the sign: 0x11223344 becomes
    // 0x44332211.
    const auto w = static_cast<std::uint32_t>(words[i]);
    words[i] = static_cast<std::int32_t>((w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) |
                                         (w << 24));
  }
}

std::int64_t MillisecondsToSamples(std::int32_t milliseconds, std::int32_t sampleRate) {
  const std::int64_t ms = milliseconds, rate = sampleRate;
  // 1500 ms at 44100 gives 44100 + 22050 = 66150.
  return (ms / 1000) * rate + ((ms % 1000) * rate) / 1000;
}

std::int64_t SamplesToMilliseconds(std::int64_t sampleCount, std::int32_t sampleRate) {
  if (sampleRate < 1) return 0;
  const std::int64_t rate = sampleRate;
  // Adding rate / 2 rounds the remainder: at 44100, 44122 samples give 1000 and 44123 give 1001.
  return (sampleCount / rate) * 1000 + ((sampleCount % rate) * 1000 + rate / 2) / rate;
}

}  // namespace quillon
