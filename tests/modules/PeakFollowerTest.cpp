#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace peak_follower_test {

constexpr std::int32_t kIn = 0, kAttack = 1, kOut = 3;
constexpr double kFs = 44100.0;

// The level k samples into a rise from 0 towards `a` with a time constant of `volts` ms.
double Rise(double a, double volts, double k) {
  return a * (1.0 - std::exp(-100.0 * k / (kFs * volts)));
}

// A step from 0 to +-5 V at sample 10 with "Attack" at 8 V (static, or streaming the same
// value): 8 ms, so 0.5 (1 - 1/e) after 352.8 samples.
TEST(PeakFollower, AStepRisesWithTheAttackTimeConstantFollowingTheMagnitude) {
  for (const float height : {0.5f, -0.5f})
    for (const bool attackStreams : {false, true}) {
      std::vector<float> x(1200, height);
      std::fill_n(x.begin(), 10, 0.0f);
      ModuleBench bench(MakeModule(u"Peak Follower"));
      bench.SetStreaming(kIn, x);
      if (attackStreams) bench.SetStreaming(kAttack, std::vector<float>(1200, 0.8f));
      bench.Run(1200);
      const auto& y = bench.Output(kOut);
      for (long n = 0; n < 1200; ++n)
        ASSERT_NEAR(y[static_cast<std::size_t>(n)], n < 10 ? 0.0 : Rise(0.5, 0.8, n - 9), 1e-6)
            << n;
      EXPECT_NEAR(Rise(0.5, 0.8, 352.8), 0.5 * (1 - std::exp(-1.0)), 1e-9);
    }
}

TEST(PeakFollower, AFallUsesTheDecayTimeConstant) {
  // A fast attack (0.1 V: 0.1 ms) reaches 0.5 within the first 300 samples; the decay is 7 V.
  std::vector<float> x(2000, 0.0f);
  std::fill_n(x.begin(), 300, 0.5f);
  ModuleBench bench(MakeModule(u"Peak Follower"));
  bench.SetStreaming(kIn, x);
  bench.SetStatic(kAttack, 0.01f);
  bench.Run(2000);
  const auto& y = bench.Output(kOut);
  const double start = y[299];
  EXPECT_NEAR(start, 0.5, 1e-6);
  for (long n = 300; n < 2000; ++n)
    ASSERT_NEAR(y[static_cast<std::size_t>(n)], start * std::exp(-100.0 * (n - 299) / (kFs * 0.7)),
                1e-6)
        << n;
}

TEST(PeakFollower, AnAttackOfZeroOrBelowActsAsTenMicroseconds) {
  for (const float attack : {0.0f, -0.3f}) {
    ModuleBench bench(MakeModule(u"Peak Follower"));
    bench.SetStreaming(kIn, std::vector<float>(50, 0.5f));
    bench.SetStatic(kAttack, attack);
    bench.Run(50);
    for (long n = 0; n < 50; ++n)
      ASSERT_NEAR(bench.Output(kOut)[static_cast<std::size_t>(n)], Rise(0.5, 0.001, n + 1), 1e-6);
  }
}

TEST(PeakFollower, AConstantInputSettlesOnItsMagnitudeAndSleeps) {
  ModuleBench bench(MakeModule(u"Peak Follower"));
  bench.SetStatic(kIn, -0.3f);
  bench.SetStatic(kAttack, 0.01f);
  bench.Run(2000);
  EXPECT_EQ(bench.Output(kOut).back(), 0.3f);
  EXPECT_TRUE(bench.IsSleeping());
  // Static and one-off travel as the same event: the output is no longer streaming.
  EXPECT_LT(bench.States(kOut).back().state, 2);
}

}  // namespace peak_follower_test
}  // namespace
}  // namespace quillon::test
