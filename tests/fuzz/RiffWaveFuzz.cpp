// fuzz_riff_wave: any bytes as a RIFF file in memory, walked for chunks under forms and nested
// lists with and without buffers, then read as a WAV file. Whatever the sizes claim, no read
// leaves the input, no buffer is larger than the input, and an accepted WAV layout describes
// samples inside the input with a loop that can only move forward.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "modules/samples/WaveFileLayout.h"
#include "platform/files/RiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  using platform::RiffId;
  const std::span<const std::uint8_t> bytes(data, size);
  {
    platform::RiffReader reader;
    std::uint32_t form = 0;
    if (!reader.OpenMemory(bytes, form)) {
      std::vector<std::uint8_t> a, b, c;
      std::uint32_t countA = 0, countB = 0, countD = 0;
      std::int64_t at = -1;
      reader.AddChunk({u"", form, RiffId("fmt "), &a, &countA, 2, &at});
      reader.AddChunk({u"", RiffId("sdta"), RiffId("smpl"), &b, &countB, 1, nullptr});
      reader.AddChunk({u"", RiffId("pdta"), RiffId("phdr"), &c, nullptr, 38, nullptr});
      reader.AddChunk({u"", form, RiffId("data"), nullptr, &countD, 1, &at});
      reader.ReadChunks();
      if (a.size() > size || b.size() > size || c.size() > size || countD > size) std::abort();
    }
  }
  platform::RiffReader reader;
  std::uint32_t form = 0;
  if (reader.OpenMemory(bytes, form)) return 0;
  WaveFileLayout layout;
  if (ReadWaveFileLayout(reader, form, layout) != WaveRefusal::none) return 0;
  if (layout.channels < 1 || layout.channels > 2 || layout.FrameBytes() <= 0) std::abort();
  if (layout.dataPosition < 0 ||
      layout.dataPosition + layout.dataBytes > static_cast<std::int64_t>(size))
    std::abort();
  if (layout.loopEnd <= layout.loopStart) std::abort();
  return 0;
}
