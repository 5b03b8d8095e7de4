#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modules/signal/ug_adsr.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace adsr_test {

using A = ug_adsr;

// Samples of a full-scale ramp at `volts` on a rate pin, at 44.1 kHz: 2^(V - 6.6667) s.
double FullScaleSamples(double volts) {
  return std::exp2((volts * 1200.0 - 8000.0) / 1200.0) * 44100.0;
}

// The index of the first sample from `from` on that equals `value`.
std::size_t FirstAt(const std::vector<float>& y, float value, std::size_t from = 0) {
  for (std::size_t i = from; i < y.size(); ++i)
    if (y[i] == value) return i;
  return y.size();
}

TEST(Adsr, DefaultSegmentsLastWhatTheRateLawSaysAndEndExactlyOnTarget) {
  EXPECT_NEAR(FullScaleSamples(0), 434.08, 0.01);
  ModuleBench bench(MakeModule(u"ADSR"));  // gate unwired: its default 1 V attacks at once
  bench.SetStatic(A::kGate, 0.0f, 10000);
  bench.Run(16000);
  const auto& y = bench.Output(A::kOut);
  // Attack 0 -> 10 V: 434 samples, the last exactly 1.0.
  EXPECT_GT(y[0], 0.0f);
  EXPECT_LT(y[432], 1.0f);
  EXPECT_EQ(y[433], 1.0f);
  // Decay to 7 V at 5 V: 0.3 x 13890.7 = 4167 samples.
  EXPECT_LT(y[434], 1.0f);
  EXPECT_EQ(FirstAt(y, 0.7f), 434u + 4167 - 1);
  EXPECT_EQ(y[9999], 0.7f);
  // Release from 7 V at 4 V: 0.7 x 6945.4 = 4861 samples.
  EXPECT_LT(y[10000], 0.7f);
  EXPECT_EQ(FirstAt(y, 0.0f, 10000), 10000u + 4861 - 1);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Adsr, GateEdgesTakeTheEnvelopeOnFromTheLevelReached) {
  // Gate low during the attack: straight into the release, from the level reached.
  {
    ModuleBench bench(MakeModule(u"ADSR"));
    bench.SetStatic(A::kGate, 0.0f, 200);
    bench.Run(4000);
    const auto& y = bench.Output(A::kOut);
    const float reached = y[199];
    EXPECT_NEAR(reached, 200 / 434.08, 1e-3);
    EXPECT_LT(y[200], reached);
    const auto n = static_cast<std::size_t>(reached * FullScaleSamples(4));
    EXPECT_NEAR(static_cast<double>(FirstAt(y, 0.0f, 200)), 200.0 + n - 1, 1.0);
  }
  // A retrigger during the release attacks again from where the release is.
  {
    ModuleBench bench(MakeModule(u"ADSR"));
    bench.SetStatic(A::kGate, 0.0f, 5000);
    bench.SetStatic(A::kGate, 0.5f, 6000);
    bench.Run(7000);
    const auto& y = bench.Output(A::kOut);
    EXPECT_GT(y[5999], 0.5f);
    EXPECT_GT(y[6000], y[5999]);
    EXPECT_NEAR(y[6000] - y[5999], 1 / 434.08, 1e-4);
  }
  // A streaming gate's edge is handled at its exact sample.
  {
    ModuleBench bench(MakeModule(u"ADSR"));
    std::vector<float> gate(300, 0.0f);
    std::fill(gate.begin() + 137, gate.begin() + 250, 1.0f);
    bench.SetStreaming(A::kGate, gate);
    bench.Run(300);
    const auto& y = bench.Output(A::kOut);
    EXPECT_EQ(y[136], 0.0f);
    EXPECT_NEAR(y[137], 1 / 434.08, 1e-5);
    EXPECT_GT(y[249], y[248]);
    EXPECT_LT(y[250], y[249]);
  }
}

TEST(Adsr, SustainChangesStepTheHoldAndReaimTheDecay) {
  ModuleBench bench(MakeModule(u"ADSR"));
  bench.SetStatic(A::kSustain, 0.4f, 1000);   // during the decay
  bench.SetStatic(A::kSustain, 0.9f, 10000);  // while holding
  bench.Run(11000);
  const auto& y = bench.Output(A::kOut);
  // Re-aimed at 4 V from where the decay was: the rest lasts (level - 0.4) x 13890.7 samples.
  const auto n = static_cast<std::size_t>((y[999] - 0.4f) * FullScaleSamples(5));
  EXPECT_NEAR(static_cast<double>(FirstAt(y, 0.4f, 1000)), 1000.0 + n - 1, 1.0);
  EXPECT_EQ(y[9999], 0.4f);
  EXPECT_EQ(y[10000], 0.9f);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Adsr, AnEqualTargetEndsTheSegmentAfterOneSample) {
  ModuleBench bench(MakeModule(u"ADSR"));
  bench.SetStatic(A::kSustain, 1.0f);
  bench.Run(1000);
  const auto& y = bench.Output(A::kOut);
  EXPECT_EQ(y[433], 1.0f);
  for (std::size_t i = 433; i < 1000; ++i) ASSERT_EQ(y[i], 1.0f);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Adsr, OverallLevelScalesTheOutput) {
  ModuleBench bench(MakeModule(u"ADSR"));
  bench.SetStatic(A::kOverall, 0.5f);
  bench.Run(6000);
  EXPECT_EQ(bench.Output(A::kOut)[433], 0.5f);
  EXPECT_EQ(bench.Output(A::kOut)[5999], 0.5f * 0.7f);
}

TEST(Adsr, AStreamingRateFollowsTheRateLawAndAnOverflowingOneEndsAtOnce) {
  // A streaming attack rate of 0 V reaches 10 V in 434.08 steps: at the 435th sample, which the
  // decay's first sample then overwrites.
  {
    ModuleBench bench(MakeModule(u"ADSR"));
    bench.SetStreaming(A::kAttack, std::vector<float>(2000, 0.0f));
    bench.Run(1000);
    const auto& y = bench.Output(A::kOut);
    EXPECT_NEAR(y[433], 434 / 434.08, 1e-4);
    EXPECT_NEAR(y[434], 1 - 1 / FullScaleSamples(5), 1e-6);
  }
  // 10 kV overflows the power of two: a zero increment would never arrive; it ends the segment
  // at once, as the static ramp does.
  {
    ModuleBench bench(MakeModule(u"ADSR"));
    bench.SetStreaming(A::kAttack, std::vector<float>(2000, 1000.0f));
    bench.Run(100);
    EXPECT_NEAR(bench.Output(A::kOut)[1], 1 - 2 / FullScaleSamples(5), 1e-6) << "decaying";
  }
  {
    ModuleBench bench(MakeModule(u"ADSR"));  // the same rate static
    bench.SetStatic(A::kAttack, 1000.0f);
    bench.Run(100);
    EXPECT_EQ(bench.Output(A::kOut)[0], 1.0f);
    EXPECT_NEAR(bench.Output(A::kOut)[1], 1 - 1 / FullScaleSamples(5), 1e-6) << "decaying";
  }
}

}  // namespace adsr_test
}  // namespace
}  // namespace quillon::test
