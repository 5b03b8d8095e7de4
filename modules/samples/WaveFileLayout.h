#pragma once
// What a WAV file holds as "Audio In" and "Wave Player" read it: the "fmt " record, where the
// samples of "data" lie (not the samples themselves) and the first loop of "smpl", all from one
// walk of the RIFF reader. Accepted: PCM of 8, 16 or 24 bits and 32-bit float, 1 or 2 channels;
// a float tag with another size counts as PCM of that size. A "fmt " shorter than its 16 bytes,
// 0 channels, or a "smpl" too short for its first loop are refused or ignored, never read past.
// A loop counts only when 0 <= start < end <= data size (in bytes, from 64-bit products); else
// the loop lies beyond the data, so nothing loops.

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/files/RiffReader.h"

namespace quillon {

enum class WaveRefusal {
  none,
  notRiff,  // no file, or not RIFF: "Can't open: ..."
  notWave,  // another form, no "fmt " or no "data"
  multichannel,
  pcmSize,  // PCM of a size other than 8 or 16
  otherTag,
};

struct WaveFileLayout {
  std::int32_t channels = 0;
  std::int32_t bits = 0;  // 8, 16, 24 or 32 (32: float)
  std::uint32_t sampleRate = 0;
  std::int64_t dataPosition = -1;  // offset of the first sample byte
  std::int64_t dataBytes = 0;      // what the file holds of "data"
  std::int64_t loopStart = 0;      // bytes from the data start
  std::int64_t loopEnd = 0;

  std::int32_t FrameBytes() const { return channels * bits / 8; }
  bool IsFloat() const { return bits == 32; }
};

// Needs an opened reader (Open... returned false with `formType`); walks it.
WaveRefusal ReadWaveFileLayout(platform::RiffReader& reader, std::uint32_t formType,
                               WaveFileLayout& layout);
// The user's message for a refusal other than notRiff ("" for none).
const char16_t* WaveRefusalText(WaveRefusal refusal);

}  // namespace quillon
