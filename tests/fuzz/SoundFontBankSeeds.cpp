// Seeds of fuzz_soundfont_bank: a looping sine bank, a key split over a stereo pair with a global
// zone, files whose tables are missing or whose sizes lie, and larger files whose tables overlap
// (the shape that once made loading quadratic).

#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/SoundFontFiles.h"

namespace quillon::test {

bool WriteSoundFontBankSeeds(const std::filesystem::path& folder) {
  SaveSeed(folder, "one_sine", SoundFontFile(OneSineBank()));
  Sf2Contents split = OneSineBank();
  Sf2Sample left = split.samples[0], right = split.samples[0];
  left.type = 4;
  left.link = 2;
  right.type = 2;
  right.link = 1;
  split.samples.push_back(left);
  split.samples.push_back(right);
  split.instruments.push_back(
      {"Pair", {{{{51, 2}}}, {{Sf2Range(43, 0, 127), {54, 3}, {0, 5}, {53, 1}}}}});
  split.presets[0].zones = {{{Sf2Range(43, 0, 59), {41, 0}}}, {{Sf2Range(43, 60, 127), {41, 1}}}};
  split.presets.push_back({"Drums", 0, 128, {{{{41, 1}}}}});
  SaveSeed(folder, "split_stereo", SoundFontFile(split));
  SaveSeed(folder, "no_pdta_tables", SoundFontFile(SoundFontChunks(split), 0));
  SaveSeed(folder, "size_lies",
           Riff("sfbk", {List("sdta", {Chunk("smpl", {1, 2, 3, 4}, 0xFFFFFFF0)})}));
  SaveSeed(folder, "overlapping_64k", OverlappingSoundFont(64 << 10));
  return true;
}

}  // namespace quillon::test
