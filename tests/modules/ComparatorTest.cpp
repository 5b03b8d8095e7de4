/*
 * Feeds pairs of signals to a Comparator module and checks that its output takes the high value
 * where A is above B and the low value otherwise, which includes equal inputs and NaN. The two
 * output values are settings in volts, entered as text, while samples are volts times 0.1. The
 * recorded state announcements, pairs of sample time and state, show when the output is constant
 * and when it streams.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace comparator_test {

constexpr std::int32_t kA = 0, kB = 1, kOut = 2, kHigh = 3, kLow = 4;

std::vector<float> Sine(std::size_t n, float peak, double period) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] =
        peak * static_cast<float>(std::sin(2 * std::numbers::pi * static_cast<double>(i) / period));
  return x;
}

TEST(Comparator, UnconnectedInputsAreEqualSoTheOutputIsLowAndItSleeps) {
  ModuleBench bench(MakeModule(u"Comparator"));
  bench.Run(400);
  for (const float y : bench.Output(kOut)) ASSERT_EQ(y, -0.5f);
  EXPECT_EQ(bench.States(kOut), (std::vector<StateAnnouncement>{{0, 1}}));
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Comparator, AStaticThreeVoltsAgainstAFiveVoltSine) {
  const auto sine = Sine(500, 0.5f, 64.0);
  ModuleBench bench(MakeModule(u"Comparator"));
  bench.SetStatic(kA, 0.3f);
  bench.SetStreaming(kB, sine);
  bench.Run(500);
  const auto& out = bench.Output(kOut);
  // The inputs swap roles in this expression: B below A means A is above B, so the output is high.
  for (std::size_t i = 0; i < sine.size(); ++i)
    ASSERT_EQ(out[i], sine[i] < 0.3f ? 0.5f : -0.5f) << i;
  EXPECT_EQ(bench.States(kOut).back(), (StateAnnouncement{0, 2}));
}

TEST(Comparator, BothStreamingWithLogicStyleValuesAndNaNGivingLow) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> a = {0.1f, 0.3f, 0.2f, kNaN, 0.5f, 0.4f};
  const std::vector<float> b = {0.2f, 0.2f, 0.2f, 0.2f, kNaN, 0.3f};
  // Row by row: 0.1 against 0.2 is low, 0.3 against 0.2 is high, equal inputs are low, and a NaN
  // on either side is low. The texts "10" and "0" come out as 1.0 and 0.0.
  const std::vector<float> expected = {0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  ModuleBench bench(MakeModule(u"Comparator"));
  bench.SetValueText(kHigh, "10");
  bench.SetValueText(kLow, "0");
  bench.SetStreaming(kA, a);
  bench.SetStreaming(kB, b);
  bench.Run(6);
  EXPECT_EQ(bench.Output(kOut), expected);
}

TEST(Comparator, ANaNOnAStaticInputGivesLow) {
  ModuleBench bench(MakeModule(u"Comparator"));
  bench.SetStatic(kA, std::numeric_limits<float>::quiet_NaN());
  bench.SetStatic(kB, -1.0f);
  bench.Run(10);
  EXPECT_EQ(bench.Output(kOut)[9], -0.5f);
}

TEST(Comparator, ANewOutputValueOverStaticInputsIsWrittenAndAnnouncedAtItsSample) {
  ModuleBench bench(MakeModule(u"Comparator"));
  bench.SetStatic(kA, 0.2f);
  bench.SetStatic(kB, 0.1f);
  bench.SetValueText(kHigh, "7", 1000);
  bench.Run(1200);
  const auto& out = bench.Output(kOut);
  EXPECT_EQ(out[999], 0.5f);
  // The inputs stay at 0.2 and 0.1, so only the setting changes here, from 5 V to 7 V, with no
  // delay and no ramp.
  EXPECT_EQ(out[1000], 7 * 0.1f);
  EXPECT_EQ(bench.States(kOut).back(), (StateAnnouncement{1000, 1}));
}

}  // namespace comparator_test
}  // namespace
}  // namespace quillon::test
