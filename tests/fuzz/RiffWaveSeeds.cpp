// Seeds of fuzz_riff_wave: WAV files of each accepted format, with a loop, with extra and odd
// chunks, a form of nested lists, and files whose sizes lie.

#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/RiffFiles.h"

namespace quillon::test {

bool WriteRiffWaveSeeds(const std::filesystem::path& folder) {
  const RiffBytes data = Pcm16({0, 1000, -1000, 32767, -32768, 5, 6, 7});
  SaveSeed(folder, "pcm16_mono", WavFile(1, 1, 44100, 16, data));
  SaveSeed(folder, "pcm8_stereo_loop",
           WavFile(1, 2, 22050, 8, RiffBytes{0, 127, 255, 128, 1, 2}, std::pair{1u, 2u}));
  SaveSeed(folder, "float_stereo", WavFile(3, 2, 48000, 32, Float32({0.5f, -0.5f, 1.0f, 0.0f})));
  SaveSeed(folder, "chunks_around",
           Riff("WAVE", {Chunk("junk", RiffBytes(3, 1)), FmtChunk(1, 2, 44100, 16),
                         List("INFO", {Chunk("ISFT", RiffBytes(5, 'q'))}), Chunk("data", data),
                         SmplChunk(1, 3)}));
  SaveSeed(folder, "nested_lists",
           Riff("sfbk", {List("sdta", {Chunk("smpl", data)}),
                         List("pdta", {List("deep", {Chunk("phdr", RiffBytes(38, 2))})})}));
  SaveSeed(folder, "data_size_lies",
           Riff("WAVE", {FmtChunk(1, 1, 44100, 16), Chunk("data", data, 0xFFFFFFF0)}));
  SaveSeed(folder, "form_size_lies",
           Riff("WAVE", {FmtChunk(1, 1, 44100, 16), Chunk("data", data)}, 0xFFFFFFFF));
  return true;
}

}  // namespace quillon::test
