// A synthesizer voice ("Oscillator" -> "VCA" shaped by "ADSR") rendered through quillon.so by the
// offline host: its pitch by the zero crossings of the sound, its level by the curves' formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/module/ug_base.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/offline/RenderedSound.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tools/projectwriter/SynthProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/offline/OfflineRender.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

float Peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
  float peak = 0;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(x[i]));
  return peak;
}

class SynthVoiceRender : public testing::Test {
 protected:
  void SetUp() override {
    // The voice leaves inputs unwired at their defaults, which the structure's default setter
    // drives; without it those inputs have no samples at all.
    std::unique_ptr<ug_base> setter(
        ModuleFactory::Instance().CreateDspObject(u"QN Default Setter"));
    if (!setter) GTEST_SKIP() << "no \"QN Default Setter\" yet to drive unwired inputs";
  }
  tools::WavData Render(const SynthProjectOptions& project, std::vector<tools::NoteSpec> notes,
                        double seconds) {
    tools::RenderOptions options;
    options.plugin =
        BundleForTest(QUILLON_PLUGIN, WriteSynthProject(project), folder_.Path(), "Synth.so");
    options.seconds = seconds;
    options.midi = tools::NotesToMessages(notes, options.sampleRate);
    std::string error;
    const auto wav = tools::Render(options, error);
    EXPECT_TRUE(wav) << error;
    return wav ? *wav : tools::WavData{};
  }
  TempFolder folder_;
};

TEST_F(SynthVoiceRender, AHeldVoicePlaysMiddleAAtTheSustainLevel) {
  const tools::WavData wav = Render({.midi = false, .waveform = 0}, {}, 1.0);
  ASSERT_EQ(wav.channels, 2);
  const std::vector<float> left = Channel(wav, 0);
  EXPECT_EQ(Channel(wav, 1), left);
  // After attack (434 samples) and decay to 7 V (4167): a sine of 5 V times the exponential
  // curve's gain at 7 V, 1 - (1 - e^-0.9) / (1 - e^-3).
  EXPECT_NEAR(MeasuredHz(left, 8000, 44100, 44100), 440.0, 0.01);
  const double gain = 1 - (1 - std::exp(-0.9)) / (1 - std::exp(-3.0));
  EXPECT_NEAR(Peak(left, 8000, 44100), 0.5 * gain, 0.002);
  EXPECT_LT(Peak(left, 0, 200), Peak(left, 8000, 44100) * 0.5) << "the attack ramps up";
}

TEST_F(SynthVoiceRender, MidiNotesPlayAtTheirPitchAndOverlapOnTheirOwnVoices) {
  // Key 57 is an octave below middle A: 4 V, 220 Hz. Key 64 joins it while it sounds, at
  // 440 x 2^(-5/12) Hz; the first note alone again after that one ends.
  const tools::WavData wav =
      Render({.midi = true, .waveform = 0}, {{0.0, 1.0, 57, 100}, {0.3, 0.3, 64, 100}}, 1.0);
  ASSERT_EQ(wav.channels, 2);
  const std::vector<float> left = Channel(wav, 0);
  EXPECT_NEAR(MeasuredHz(left, 5000, 13000, 44100), 220.0, 0.05);
  EXPECT_GT(Peak(left, 14000, 26000), Peak(left, 5000, 13000) * 1.2) << "two voices sound";
  EXPECT_NEAR(MeasuredHz(left, 36000, 44000, 44100), 220.0, 0.05) << "the second one released";
  EXPECT_EQ(Peak(left, 0, 3), 0.0f) << "nothing sounds before the gate rises";
}

}  // namespace
}  // namespace quillon::test
