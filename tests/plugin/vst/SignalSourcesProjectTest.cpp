// "Phase Dist Osc", "1 KHz Tone", "random" and "Scope" in whole projects through quillon.so in the
// in-process host: each type loads from the project, is built and plays.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test::signal_sources {
namespace {

constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kBool = 4, kAudio = 5;
constexpr std::int32_t kFrames = 512;
constexpr double kRate = 44100.0;

std::vector<PinLayout> PdPins() {
  return {{u"Pitch", kIn, kAudio, 0x1, u"5"},    {u"Modulation Depth", kIn, kAudio, 0x1, u"5"},
          {u"Audio Out", kOut, kAudio, 0, u"0"}, {u"Wave1", kIn, kEnum, 0x1, u"0"},
          {u"Wave2", kIn, kEnum, 0x1, u"0"},     {u"Freq Scale", kIn, kEnum, 0x40000, u"0"}};
}

// Every one of the four: the tone and the oscillator into the scope, a random depth for the
// oscillator (a Square alone, as the project sets its waves), the oscillator to the right output.
void AllFour(PlayThroughParts& p) {
  ModuleRecord& tone = p.Add(u"1 KHz Tone", {{u"Signal Out", kOut, kAudio, 0, u"0"}}, u"Tone");
  ModuleRecord& scope = p.Add(
      u"Scope", {{u"Signal A", kIn, kAudio, 0x200, u"0"}, {u"Signal B", kIn, kAudio, 0x200, u"0"}},
      u"Scope");
  ModuleRecord& random = p.Add(
      u"random", {{u"Trigger in", kIn, kBool, 0x1, u"1"}, {u"Output", kOut, kAudio}}, u"Random");
  ModuleRecord& pd = p.Add(u"Phase Dist Osc", PdPins(), u"PD");
  p.r.Decorate(*pd.plugs[3], "Plug_decorator_default").Wstring(u"1");
  p.r.Decorate(*pd.plugs[4], "Plug_decorator_default").Wstring(u"-1");
  p.Wire(*tone.plugs[0], *scope.plugs[0]);
  p.Wire(*pd.plugs[2], *scope.plugs[1]);
  p.Wire(*random.plugs[1], *pd.plugs[1]);
  p.Wire(*pd.plugs[2], *p.after.plugs[0]);
}

void ToneOut(PlayThroughParts& p) {
  ModuleRecord& tone = p.Add(u"1 KHz Tone", {{u"Signal Out", kOut, kAudio, 0, u"0"}}, u"Tone");
  p.Wire(*tone.plugs[0], *p.after.plugs[0]);
}

double Magnitude(const std::vector<float>& x, double hz) {
  std::complex<double> sum = 0.0;
  for (std::size_t n = 0; n < x.size(); ++n)
    sum += static_cast<double>(x[n]) *
           std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(n) / kRate);
  return std::abs(sum) / static_cast<double>(x.size());
}

class SignalSourcesProjectTest : public testing::Test {
 protected:
  // The right output of `blocks` blocks of the project, the first `skip` blocks left out.
  std::vector<float> PlayRight(const std::function<void(PlayThroughParts&)>& addition,
                               const std::string& name, int blocks, int skip = 0) {
    InProcessHost host;
    const auto bundle = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({addition}),
                                      folder_.Path(), name + ".so");
    EXPECT_TRUE(host.load(bundle)) << host.error() << "\n" << Log(name);
    if (!host.effect()) return {};
    host.start();
    std::vector<float> right;
    for (int b = 0; b < blocks; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      host.run(block);
      if (b >= skip) right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    return right;
  }
  std::string Log(const std::string& name) {
    std::ifstream in(folder_ / name / "messages.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  TempFolder folder_;
};

TEST_F(SignalSourcesProjectTest, AProjectWithAllFourTypesPlaysTheOscillatorAt440Hz) {
  const std::vector<float> right = PlayRight(AllFour, "All four", 40, 8);
  ASSERT_EQ(right.size(), 32u * kFrames);
  double power = 0;
  for (const float v : right) {
    ASSERT_TRUE(std::isfinite(v));
    ASSERT_LT(std::abs(v), 1.5f);
    power += static_cast<double>(v) * v;
  }
  EXPECT_GT(std::sqrt(power / right.size()), 0.1);
  // A square-like wave of 440 Hz: odd harmonics only (a saw-like one would have even ones);
  // nothing of the tone, which only the scope sees.
  const double fundamental = Magnitude(right, 440.0);
  EXPECT_GT(fundamental, 0.1);
  for (const double other : {220.0, 660.0, 880.0, 1000.0, 1760.0})
    EXPECT_LT(Magnitude(right, other), 0.02 * fundamental) << other;
  EXPECT_EQ(Log("All four").find("not built"), std::string::npos) << Log("All four");
}

TEST_F(SignalSourcesProjectTest, TheToneFromAProjectStartsAtItsFirstStepAndPeaksAtFiveVolts) {
  const std::vector<float> right = PlayRight(ToneOut, "Tone", 4);
  ASSERT_EQ(right.size(), 4u * kFrames);
  EXPECT_FLOAT_EQ(right[0], 0.5 * std::sin(static_cast<double>(6283.1855f / 44100.0f)));
  for (std::size_t n = 0; n < right.size(); ++n)
    ASSERT_NEAR(right[n], 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * (n + 1) / kRate), 1e-4)
        << n;
}

}  // namespace
}  // namespace quillon::test::signal_sources
