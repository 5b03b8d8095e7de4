/*
 * Finds out where the samples of a WAVE file lie, in what format, and which part loops.
 * ReadWaveFileLayout registers three chunks with the reader, has them read in one pass, then
 * checks the format before it fills the layout. WaveRefusalText turns the reason for a refusal
 * into a message for the user.
 */
#include "modules/samples/WaveFileLayout.h"

#include <vector>

#include "platform/files/LittleEndian.h"

namespace quillon {
namespace {
using platform::LoadLittleEndian;
using platform::RiffId;
constexpr std::size_t kFmtBytes = 16;
constexpr std::size_t kSmplFirstLoopEnd = 52;  // the first loop record's end offset
constexpr std::int64_t kNoLoopMargin = 20;     // "beyond the data"
}  // namespace

WaveRefusal ReadWaveFileLayout(platform::RiffReader& reader, std::uint32_t formType,
                               WaveFileLayout& layout) {
  // Cleared first, and filled only after the last check, so a refused file leaves a default
  // layout.
  layout = {};
  if (formType != RiffId("WAVE")) return WaveRefusal::notWave;
  std::vector<std::uint8_t> fmt, smpl;
  // A position still at -1 after the read means that the chunk was not found.
  std::int64_t fmtAt = -1, dataAt = -1, smplAt = -1;
  std::uint32_t dataBytes = 0;
  const std::uint32_t wave = RiffId("WAVE");
  reader.AddChunk({u"Format", wave, RiffId("fmt "), &fmt, nullptr, 2, &fmtAt});
  reader.AddChunk({u"Data", wave, RiffId("data"), nullptr, &dataBytes, 1, &dataAt});
  reader.AddChunk({u"LoopInfo", wave, RiffId("smpl"), &smpl, nullptr, 1, &smplAt});
  if (reader.ReadChunks()) return WaveRefusal::notWave;
  // The size test comes before the loads below, which reach up to byte 15 of the format chunk.
  if (fmtAt < 0 || fmt.size() < kFmtBytes || dataAt < 0) return WaveRefusal::notWave;
  const std::uint16_t tag = LoadLittleEndian<std::uint16_t>(fmt.data());
  const std::uint16_t channels = LoadLittleEndian<std::uint16_t>(fmt.data() + 2);
  const std::uint16_t bits = LoadLittleEndian<std::uint16_t>(fmt.data() + 14);
  if (channels == 0) return WaveRefusal::notWave;
  if (channels > 2) return WaveRefusal::multichannel;
  const bool isFloat = tag == 3 && bits == 32;
  if (!isFloat) {
    // The tag is judged before the size, so the message fits the cause: 32-bit samples with tag 1
    // are refused for their size, an unknown tag for the tag.
    if (tag != 1 && tag != 3) return WaveRefusal::otherTag;
    if (bits != 8 && bits != 16 && bits != 24) return WaveRefusal::pcmSize;
  }
  layout.channels = channels;
  layout.bits = bits;
  layout.sampleRate = LoadLittleEndian<std::uint32_t>(fmt.data() + 4);
  layout.dataPosition = dataAt;
  layout.dataBytes = dataBytes;
  layout.loopStart = 0;
  // Without a usable loop the end lies past the data, where no position within the samples reaches
  // it.
  layout.loopEnd = layout.dataBytes + kNoLoopMargin;
  if (smplAt >= 0 && smpl.size() >= kSmplFirstLoopEnd) {
    // Loop offsets count frames and the layout counts bytes: with 4-byte frames, offset 100
    // becomes 400. Widening to 64 bits first keeps a large offset from wrapping and slipping past
    // the range check.
    const std::int64_t start =
        std::int64_t{LoadLittleEndian<std::uint32_t>(smpl.data() + 44)} * layout.FrameBytes();
    const std::int64_t end =
        std::int64_t{LoadLittleEndian<std::uint32_t>(smpl.data() + 48)} * layout.FrameBytes();
    // A loop of no length would make the looping read stand still.
    if (start < end && end <= layout.dataBytes) {
      layout.loopStart = start;
      layout.loopEnd = end;
    }
  }
  return WaveRefusal::none;
}

const char16_t* WaveRefusalText(WaveRefusal refusal) {
  switch (refusal) {
    // Both give an empty text; ReadWaveFileLayout itself never returns notRiff.
    case WaveRefusal::none:
    case WaveRefusal::notRiff:
      return u"";
    case WaveRefusal::notWave:
      return u"This is not a valid WAVE file format";
    case WaveRefusal::multichannel:
      return u"Multichannel WAVE file format is not supported";
    case WaveRefusal::pcmSize:
      return u"This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or "
             u"stereo.";
    case WaveRefusal::otherTag:
      return u"This WAVE file format is not supported.  Convert it to PCM or Float.";
  }
  return u"";
}

}  // namespace quillon
