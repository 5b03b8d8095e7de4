#pragma once
// The 44-byte header of a WAV file as "Audio Out" and "Wave Recorder" write it: PCM (tag 1) of 16
// bits or float (tag 3) of 32 bits, the rate truncated to whole hertz, little-endian throughout.

#include <array>
#include <cstdint>

namespace quillon {

inline constexpr std::int32_t kWaveHeaderBytes = 44;
// The most sample bytes the 32-bit sizes can describe.
inline constexpr std::int64_t kLargestWaveData = 0xFFFFFFFFll - 36;

std::array<std::uint8_t, kWaveHeaderBytes> WaveFileHeader(std::int32_t channels, std::int32_t bits,
                                                          float sampleRate, std::int64_t frames);

}  // namespace quillon
