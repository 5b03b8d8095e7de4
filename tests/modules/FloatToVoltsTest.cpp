/*
 * Checks how a float that changes at a given sample becomes a voltage, by a step or a ramp. Each
 * test builds a converter with one smoothing setting, queues timed values, runs it, and then
 * compares both the samples and the state announcements. A float of 10 is an output of 1.0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace float_to_volts_test {

constexpr std::int32_t kSmoothing = 0, kFloatIn = 1, kOut = 2;

// A converter with that smoothing ("0" None, "1" Fast, "2" Smooth).
std::unique_ptr<ModuleBench> Converter(const char* smoothing, float rate = 44100.0f) {
  auto bench = std::make_unique<ModuleBench>(MakeModuleWithPlugs(u"FloatToVolts"),
                                             ModuleBench::Options{.sampleRate = rate});
  bench->SetValueText(kSmoothing, smoothing);
  return bench;
}

// Drops the announcements made at time 0, so that a test compares only those its own later values
// cause.
std::vector<StateAnnouncement> StatesAfterStart(const ModuleBench& bench) {
  auto states = bench.States(kOut);
  std::erase_if(states, [](const StateAnnouncement& s) { return s.time == 0; });
  return states;
}

TEST(FloatToVolts, NoneStepsAtTheEventSample) {
  auto bench = Converter("0");
  bench->SetValueText(kFloatIn, "3.5", 200);
  bench->Run(500);
  const auto& out = bench->Output(kOut);
  EXPECT_EQ(out[199], 0.0f);
  EXPECT_EQ(out[200], 0.35f);
  EXPECT_EQ(out[499], 0.35f);
  // A pair is the time and the state: 1 for a steady output, 2 for a moving one. A step is
  // announced as steady at once.
  EXPECT_EQ(StatesAfterStart(*bench), (std::vector<StateAnnouncement>{{200, 1}}));
  EXPECT_TRUE(bench->IsSleeping());
}

TEST(FloatToVolts, FastRampsOverFourSamples) {
  auto bench = Converter("1");
  bench->SetValueText(kFloatIn, "4", 200);
  bench->Run(300);
  const auto& out = bench->Output(kOut);
  EXPECT_EQ(out[199], 0.0f);
  EXPECT_FLOAT_EQ(out[200], 0.1f);
  EXPECT_FLOAT_EQ(out[201], 0.2f);
  EXPECT_FLOAT_EQ(out[202], 0.3f);
  EXPECT_EQ(out[203], 0.4f);
  EXPECT_EQ(out[299], 0.4f);
  // The ramp's first step falls on the event sample, so the fourth and last is at 203, where the
  // output is announced steady.
  EXPECT_EQ(StatesAfterStart(*bench), (std::vector<StateAnnouncement>{{200, 2}, {203, 1}}));
}

TEST(FloatToVolts, SmoothTakesA32ndOfASecondAndValuesAtTimeZeroStep) {
  auto bench = Converter("2", 48000.0f);
  bench->SetValueText(kFloatIn, "5", 0);
  bench->SetValueText(kFloatIn, "10", 100);
  bench->Run(2000);
  const auto& out = bench->Output(kOut);
  EXPECT_EQ(out[0], 0.5f) << "the value at time 0 is applied without a ramp";
  // A 32nd of a second at 48000 Hz is 1500 samples. Index 749 is the 750th step, halfway from 0.5
  // to 1.0.
  EXPECT_NEAR(out[100 + 749], 0.75f, 1e-4f);
  EXPECT_LT(out[100 + 1498], 1.0f);
  EXPECT_EQ(out[100 + 1499], 1.0f) << "1500 samples";
  EXPECT_EQ(StatesAfterStart(*bench), (std::vector<StateAnnouncement>{{100, 2}, {1599, 1}}));
}

TEST(FloatToVolts, ANewValueDuringARampRampsFromTheCurrentOutput) {
  auto bench = Converter("2", 48000.0f);
  bench->SetValueText(kFloatIn, "10", 100);
  bench->SetValueText(kFloatIn, "0", 850);
  bench->Run(3000);
  const auto& out = bench->Output(kOut);
  // At 850 the first ramp has done 750 of 1500 steps and stands at 0.5. The new one takes a full
  // 1500 samples from there, so it is at 0.25 after 750.
  EXPECT_NEAR(out[849], 0.5f, 1e-3f);
  EXPECT_NEAR(out[850 + 749], 0.25f, 1e-3f);
  EXPECT_NEAR(out[850 + 1499], 0.0f, 1e-6f);
}

TEST(FloatToVolts, TheSameValueAgainWhileSettledChangesNothing) {
  auto bench = Converter("1");
  bench->SetValueText(kFloatIn, "3", 100);
  bench->SetValueText(kFloatIn, "3", 1000);
  bench->Run(1200);
  // Nothing is announced at 1000, so the repeated value starts no ramp.
  EXPECT_EQ(StatesAfterStart(*bench), (std::vector<StateAnnouncement>{{100, 2}, {103, 1}}));
  EXPECT_EQ(bench->Output(kOut)[1100], 0.3f);
  EXPECT_TRUE(bench->IsSleeping());
}

}  // namespace float_to_volts_test
}  // namespace
}  // namespace quillon::test
