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
#include "tools/projectwriter/SynthProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/offline/OfflineRender.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

constexpr double kSampleRate = 44100.0;

// Chords of six keys a fifth apart, moving up a semitone each time (and back after an octave),
// each held 0.3 s, one every 0.6 s: each is silent well before the next, as the release from the
// sustain of 0.7 lasts 0.7 x 2^(4 - 6.667) s = 0.11 s.
constexpr std::int32_t kChord[] = {48, 55, 62, 69, 76, 83};
constexpr double kChordSpacing = 0.6;

std::vector<tools::NoteSpec> Chords(std::int32_t count) {
  std::vector<tools::NoteSpec> notes;
  for (std::int32_t c = 0; c < count; ++c)
    for (std::int32_t key : kChord) notes.push_back({c * kChordSpacing, 0.3, key + c % 12, 100});
  return notes;
}

class VoiceFreeing : public testing::Test {
 protected:
  void SetUp() override { plugin_ = Bundle({.midi = true, .waveform = 0}, "Voices.so"); }
  std::filesystem::path Bundle(const SynthProjectOptions& project, const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WriteSynthProject(project), folder_.Path(), name);
  }
  std::vector<float> Play(const std::vector<tools::NoteSpec>& notes, double seconds) {
    return Play(plugin_, notes, seconds);
  }
  std::vector<float> Play(const std::filesystem::path& plugin,
                          const std::vector<tools::NoteSpec>& notes, double seconds) {
    tools::RenderOptions options;
    options.plugin = plugin;
    options.seconds = seconds;
    options.midi = tools::NotesToMessages(notes, kSampleRate);
    std::string error;
    const auto wav = tools::Render(options, error);
    EXPECT_TRUE(wav) << error;
    return wav ? Channel(*wav, 0) : std::vector<float>{};
  }
  // The key's sine in [from, to) seconds as a fraction of one held voice's: 1 while it sounds
  // held, near 0 once a cut voice has released.
  static double Level(const std::vector<float>& x, double from, double to, std::int32_t key) {
    const double sustain = 0.5 * (1.0 - (1.0 - std::exp(-0.9)) / (1.0 - std::exp(-3.0)));
    return SineAmplitude(x, static_cast<std::size_t>(from * kSampleRate),
                         static_cast<std::size_t>(to * kSampleRate), KeyHz(key), kSampleRate) /
           sustain;
  }
  // Every note of every chord at the sustain level (attack and decay end 434 + 4167 samples
  // after the gate, 0.105 s), and silence before the next chord.
  static void ExpectWholeChords(const std::vector<float>& x, std::int32_t count) {
    ASSERT_GE(x.size(), static_cast<std::size_t>(count * kChordSpacing * kSampleRate));
    for (std::int32_t c = 0; c < count; ++c) {
      const double on = c * kChordSpacing;
      for (std::int32_t key : kChord)
        EXPECT_NEAR(Level(x, on + 0.15, on + 0.29, key + c % 12), 1.0, 0.03)
            << "chord " << c << " key " << key + c % 12;
      const auto gap = x.begin() + static_cast<std::ptrdiff_t>((on + 0.45) * kSampleRate);
      EXPECT_EQ(*std::max_element(gap, gap + 4000), 0.0f) << "silent after chord " << c;
    }
  }

  TempFolder folder_;
  std::filesystem::path plugin_;
};

TEST_F(VoiceFreeing, ALongPhraseOfChordsFillingThePolyphonyPlaysEveryNoteWhole) {
  // 48 notes on 6 voices and 3 in reserve.
  ExpectWholeChords(Play(Chords(8), 8 * kChordSpacing), 8);
}

TEST_F(VoiceFreeing, OneHundredAndSixtyVoicesAreEachReusedAndLoseNoNote) {
  // A structure's largest polyphony, 128 voices and 32 in reserve: 60 chords, 360 notes, take
  // every voice in turn twice over; then eight notes held together all sound.
  const auto plugin =
      Bundle({.midi = true, .waveform = 0, .polyphony = 128, .reserveVoices = 32}, "Voices160.so");
  std::vector<tools::NoteSpec> notes = Chords(60);
  const double end = 60 * kChordSpacing;
  for (std::int32_t i = 0; i < 8; ++i) notes.push_back({end, 0.6, 33 + 7 * i, 100});
  const std::vector<float> x = Play(plugin, notes, end + 0.7);
  ExpectWholeChords(x, 60);
  for (std::int32_t i = 0; i < 8; ++i)
    EXPECT_NEAR(Level(x, end + 0.3, end + 0.58, 33 + 7 * i), 1.0, 0.03) << "key " << 33 + 7 * i;
}

TEST_F(VoiceFreeing, ANoteWithinThePolyphonyWaitsForACutVoiceOnlyWhileItFadesOut) {
  // Repeated notes under hard steal: 45, 52, 59 and 66 struck again as they are released at
  // 0.05 s cut their first voices, which the voice mutes fade out within 2 ms.
  // With 73 from 0.05 s every voice is busy, five held. Key 80 is the sixth held note, within
  // the polyphony: it waits for the first cut voice to end instead of cutting a held one, and
  // sounds within a few milliseconds.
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
  EXPECT_GT(Level(x, 0.115, 0.145, 80), 0.6) << "80 sounds 15 ms after its note-on";
}

TEST_F(VoiceFreeing, ANoteArrivingAsAReleasedVoiceFallsSilentCutsNoPlayingVoice) {
  // Every voice busy, five held: 45, 52 and 59 repeated at 0.05 s (their first voices cut, ringing
  // until about 0.19 s), 66 and 73 from 0.05 s, and 62 struck for 0.01 s: its gate falls at
  // sample 444 at the top of its attack, so its release of 2^(4 - 6.667) s = 6945 samples ends
  // near sample 7390, and the voice monitor frees its voice a block or two later. Key 80, the
  // sixth held note, arrives anywhere in that stretch: 17 runs a second apart, 80 arriving 64
  // samples later in each, the blocks falling differently too.
  const std::int32_t held[] = {45, 52, 59, 66, 73};
  std::vector<tools::NoteSpec> notes;
  for (std::int32_t run = 0; run < 17; ++run) {
    const double t = run;
    notes.push_back({t, 0.01, 62, 100});
    for (std::int32_t key : {45, 52, 59}) notes.push_back({t, 0.05, key, 100});
    for (std::int32_t key : held) notes.push_back({t + 0.05, 0.55, key, 100});
    const double start = (7390 - 256 + 64 * run) / kSampleRate;
    notes.push_back({t + start, 0.6 - start, 80, 100});
  }
  const std::vector<float> x = Play(notes, 17.0);

  for (std::int32_t run = 0; run < 17; ++run) {
    const double t = run;
    for (std::int32_t key : {45, 52, 59, 66, 73, 80})
      EXPECT_NEAR(Level(x, t + 0.45, t + 0.58, key), 1.0, 0.03) << "key " << key << ", run " << run;
  }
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
