// Voices freed and reused through quillon.so: the synthesizer voice project (a sine per voice,
// polyphony 6 with 3 reserve voices, hard steal) played by the offline host. A note that was cut
// (stolen while it plays) or lost shows as a missing sine in the sound: each key plays its own
// frequency, and a held note sounds at the sustain level, 0.5 x the exponential VCA's gain at
// 7 V, 1 - (1 - e^-0.9) / (1 - e^-3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/plugin/offline/RenderedSound.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/SynthProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/offline/OfflineRender.h"

namespace quillon::test {
namespace {

constexpr double kRate = 44100.0;

double KeyHz(std::int32_t key) { return 440.0 * std::exp2((key - 69) / 12.0); }

class VoiceFreeing : public testing::Test {
 protected:
  void SetUp() override {
    plugin_ = BundleForTest(QUILLON_PLUGIN, WriteSynthProject({.midi = true, .waveform = 0}),
                            folder_.Path(), "Voices.so");
  }
  std::vector<float> Play(const std::vector<tools::NoteSpec>& notes, double seconds) {
    tools::RenderOptions options;
    options.plugin = plugin_;
    options.seconds = seconds;
    options.midi = tools::NotesToMessages(notes, kRate);
    std::string error;
    const auto wav = tools::Render(options, error);
    EXPECT_TRUE(wav) << error;
    return wav ? Channel(*wav, 0) : std::vector<float>{};
  }
  // The key's sine in [from, to) seconds as a fraction of one held voice's: 1 while it sounds
  // held, near 0 once a cut voice has released.
  static double Level(const std::vector<float>& x, double from, double to, std::int32_t key) {
    const double sustain = 0.5 * (1.0 - (1.0 - std::exp(-0.9)) / (1.0 - std::exp(-3.0)));
    return SineAmplitude(x, static_cast<std::size_t>(from * kRate),
                         static_cast<std::size_t>(to * kRate), KeyHz(key), kRate) /
           sustain;
  }

  TempFolder folder_;
  std::filesystem::path plugin_;
};

TEST_F(VoiceFreeing, ALongPhraseOfChordsFillingThePolyphonyPlaysEveryNoteWhole) {
  // Eight chords of six keys a fifth apart (48 notes on 9 voices), each held 0.3 s and silent
  // well before the next: the release from 0.7 lasts 0.7 x 2^(4 - 6.667) s = 0.11 s.
  const std::int32_t chord[] = {40, 47, 54, 61, 68, 75};
  std::vector<tools::NoteSpec> notes;
  for (std::int32_t c = 0; c < 8; ++c)
    for (std::int32_t key : chord) notes.push_back({c * 0.6, 0.3, key + c, 100});
  const std::vector<float> x = Play(notes, 4.9);
  ASSERT_EQ(x.size(), static_cast<std::size_t>(4.9 * kRate));

  for (std::int32_t c = 0; c < 8; ++c) {
    const double on = c * 0.6;
    // Attack and decay end 434 + 4167 samples after the gate: the sustain from 0.105 s.
    for (std::int32_t key : chord)
      EXPECT_NEAR(Level(x, on + 0.15, on + 0.29, key + c), 1.0, 0.03)
          << "chord " << c << " key " << key + c;
    const auto gap = x.begin() + static_cast<std::ptrdiff_t>((on + 0.45) * kRate);
    EXPECT_EQ(*std::max_element(gap, gap + 4000), 0.0f) << "silent after chord " << c;
  }
}

TEST_F(VoiceFreeing, ANoteWithinThePolyphonyWaitsForACutVoiceRatherThanCutAPlayingOne) {
  // Repeated notes under hard steal: 45, 52, 59 and 66 struck again as they are released at
  // 0.05 s cut their first voices, which ring out their release from about 0.87 until 0.19 s.
  // With 73 from 0.05 s every voice is busy, five held. Key 80 is the sixth held note, within
  // the polyphony: it waits for the first cut voice to end instead of cutting a held one.
  const std::int32_t repeated[] = {45, 52, 59, 66};
  std::vector<tools::NoteSpec> notes;
  for (std::int32_t key : repeated) {
    notes.push_back({0.0, 0.05, key, 100});
    notes.push_back({0.05, 0.55, key, 100});
  }
  notes.push_back({0.05, 0.55, 73, 100});
  notes.push_back({0.1, 0.5, 80, 100});
  const std::vector<float> x = Play(notes, 0.7);

  for (std::int32_t key : {45, 52, 59, 66, 73, 80})
    EXPECT_NEAR(Level(x, 0.45, 0.58, key), 1.0, 0.03) << "key " << key;
  EXPECT_LT(Level(x, 0.11, 0.17, 80), 0.01) << "80 waits while the cut voices ring";
}

TEST_F(VoiceFreeing, ASeventhHeldNoteCutsTheOldestHeldOne) {
  // Six held notes struck 10 ms apart fill the polyphony; the seventh steals the voice held
  // longest (equal velocities), which then releases: silent 0.11 s after 0.2 s.
  const std::int32_t keys[] = {45, 52, 59, 66, 73, 80};
  std::vector<tools::NoteSpec> notes;
  for (std::int32_t i = 0; i < 6; ++i) notes.push_back({i * 0.01, 0.6 - i * 0.01, keys[i], 100});
  notes.push_back({0.2, 0.4, 87, 100});
  const std::vector<float> x = Play(notes, 0.7);

  EXPECT_LT(Level(x, 0.45, 0.58, 45), 0.01) << "the oldest note was cut";
  for (std::int32_t key : {52, 59, 66, 73, 80, 87})
    EXPECT_NEAR(Level(x, 0.45, 0.58, key), 1.0, 0.03) << "key " << key;
}

}  // namespace
}  // namespace quillon::test
