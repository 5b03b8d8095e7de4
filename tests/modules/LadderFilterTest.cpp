#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "modules/signal/FilterShared.h"
#include "modules/signal/LadderFilter.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace ladder_filter_test {

constexpr std::int32_t kSignal = 0, kPitch = 1, kResonance = 2, kOutput = 3;

// k and scale of a frequency, as the ladder's formulas give them, in double precision.
struct Exact {
  double k, p, scale;
};
Exact ExactCoefficients(double hz, double fs) {
  const double e = 2.0 * std::min(hz, 0.5 * fs) / fs;
  const double k = 3.6 * e - 1.6 * e * e - 1.0;
  const double p = (k + 1.0) / 2.0;
  return {k, p, std::exp((1.0 - p) * 1.386249)};
}
double OctaveHz(double h) { return 440.0 * std::pow(2.0, 10.0 * h - 5.0); }

TEST(LadderFilter, TablesHoldKAndScaleOfTheirPitches) {
  std::vector<float> kp(kFilterTableSize), scale(kFilterTableSize);
  FillLadderKpTable(kp.data(), 44100);
  FillLadderScaleTable(scale.data(), 44100);
  // Entry 0 is 13.75 Hz, 256 is 440 Hz, 512 is 14080 Hz (below 0.5 fs).
  for (const auto& [i, hz] : {std::pair{0, 13.75}, {256, 440.0}, {512, 14080.0}}) {
    const Exact c = ExactCoefficients(hz, 44100);
    EXPECT_NEAR(kp[i], c.k, 1e-5) << i;
    EXPECT_NEAR(scale[i], c.scale, 1e-5) << i;
  }
  // Pitches above 10 V read the last point; negative ones take the formula (0.495 fs limit).
  const LadderCoefficients high = LadderCoefficientsFor(kp.data(), scale.data(), 1.7f, 0, 44100);
  EXPECT_EQ(high.k, kp[512]);
  const LadderCoefficients low = LadderCoefficientsFor(kp.data(), scale.data(), -0.2f, 0, 44100);
  EXPECT_NEAR(low.k, ExactCoefficients(OctaveHz(-0.2), 44100).k, 1e-6);
  const LadderCoefficients khz = LadderCoefficientsFor(kp.data(), scale.data(), 3.0f, 1, 44100);
  EXPECT_NEAR(khz.k, ExactCoefficients(0.495 * 44100, 44100).k, 1e-5);
}

// The ladder's recurrence transcribed in double precision, for an independent impulse response.
std::vector<double> ReferenceImpulse(double k, double p, double r, std::size_t n) {
  double y1 = 0, y2 = 0, y3 = 0, y4 = 0, oldx = 0, oldy1 = 0, oldy2 = 0, oldy3 = 0;
  std::vector<double> out;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = i == 0 ? 1.0 : 0.0;
    const double g = x - r * y4;
    y1 = (g + oldx) * p - k * y1;
    y2 = (y1 + oldy1) * p - k * y2;
    y3 = (y2 + oldy2) * p - k * y3;
    const double y4d = (y3 + oldy3) * p - k * y4;
    const double limited = y4d - y4d * y4d * y4d / 6.0;
    y4 = (limited < 0) == (y4d < 0) ? limited : 0.0;
    oldx = g;
    oldy1 = y1;
    oldy2 = y2;
    oldy3 = y3;
    out.push_back(y4);
  }
  return out;
}

TEST(LadderFilter, ImpulseResponseFollowsTheRecurrence) {
  // Table points (256, 384, 128), so the coefficients are the formula's.
  for (const auto& [h, res] : {std::pair{0.5f, 0.5f}, {0.75f, 0.9f}, {0.25f, 0.0f}}) {
    ModuleBench bench(MakeModule(u"Moog Filter"));
    bench.SetStatic(kPitch, h);
    bench.SetStatic(kResonance, res);
    bench.SetStreaming(kSignal, Impulse(2000));
    bench.Run(2000);
    const Exact c = ExactCoefficients(OctaveHz(h), 44100);
    const auto expected = ReferenceImpulse(c.k, c.p, c.scale * res, 2000);
    for (std::size_t n = 0; n < expected.size(); ++n)
      ASSERT_NEAR(bench.Output(kOutput)[n], expected[n], 1e-4) << h << " " << res << " " << n;
  }
}

// For small signals the cubic term vanishes and the ladder is linear: four stages
// p (1 + z1) / (1 + k z1) in a loop fed back through one sample, H = S^4 / (1 + r z1 S^4).
TEST(LadderFilter, SmallSignalResponseMatchesTheLinearLadder) {
  constexpr double kPi = std::numbers::pi;
  for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
    for (const auto& [h, res] : {std::pair{0.5f, 0.0f}, {0.25f, 0.5f}, {0.75f, 0.3f}}) {
      ModuleBench bench(MakeModule(u"Moog Filter"), {fs, 96});
      bench.SetStatic(kPitch, h);
      bench.SetStatic(kResonance, res);
      bench.SetStreaming(kSignal, Impulse(16384, 1e-3f));
      bench.Run(16384);
      const double cutoff = OctaveHz(h);
      const Exact c = ExactCoefficients(cutoff, fs);
      for (const double hz : {cutoff / 2, cutoff, 2 * cutoff, 4 * cutoff}) {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / fs);
        const std::complex<double> stage = c.p * (1.0 + z1) / (1.0 + c.k * z1);
        const std::complex<double> s4 = stage * stage * stage * stage;
        const double expected = ToDb(std::abs(s4 / (1.0 + c.scale * res * z1 * s4)));
        const double measured = ToDb(std::abs(Dtft(bench.Output(kOutput), hz, fs)) / 1e-3);
        EXPECT_NEAR(measured, expected, 0.01) << fs << " " << h << " " << hz;
      }
    }
  }
}

TEST(LadderFilter, FullResonanceSelfOscillatesWithinTheCubicBound) {
  // Stage 4 is y - y^3 / 6, at most 2 sqrt(2) / 3 where the limit has its peak; beyond sqrt(6)
  // it is written as 0. A 100 V input drives it there at once.
  const double bound = 2.0 * std::sqrt(2.0) / 3.0;
  for (const float input : {1.0f, 10.0f}) {
    ModuleBench bench(MakeModule(u"Moog Filter"));
    bench.SetStatic(kResonance, 1.0f);
    bench.SetStreaming(kSignal, Impulse(96, input));
    bench.Run(2 * 44100);
    const auto& out = bench.Output(kOutput);
    double peak = 0, lastBlockPeak = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out[i])) << i;
      peak = std::max(peak, double{std::fabs(out[i])});
      if (i + 96 >= out.size()) lastBlockPeak = std::max(lastBlockPeak, double{std::fabs(out[i])});
    }
    EXPECT_LE(peak, bound + 1e-6) << input;
    EXPECT_GT(lastBlockPeak, 0.05) << "still oscillating after two seconds, input " << input;
  }
}

TEST(LadderFilter, SignWhereTheCubeTermFlipsStageFourIsWrittenAsZero) {
  // With p = 1 and k = 0 the fourth stage takes the third stage's last output: 3 gives
  // 3 - 27/6 < 0, written as 0; 1 gives 1 - 1/6.
  LadderState s;
  s.oldy3 = 3.0f;
  EXPECT_EQ(LadderStep(s, 0.0f, 0.0f, 1.0f, 0.0f), 0.0f);
  LadderState t;
  t.oldy3 = 1.0f;
  EXPECT_FLOAT_EQ(LadderStep(t, 0.0f, 0.0f, 1.0f, 0.0f), 1.0f - 1.0f / 6.0f);
}

TEST(LadderFilter, ModeAndBoostCutChangeNothing) {
  constexpr std::int32_t kMode = 4, kBoostCut = 5;
  const auto render = [](bool touched) {
    ModuleBench bench(MakeModule(u"Moog Filter"));
    if (touched) {
      bench.SetValueText(kMode, "1");
      bench.SetStatic(kBoostCut, 0.7f);
      bench.SetStreaming(kBoostCut, std::vector<float>(500, -0.4f), 100);
    }
    bench.SetStreaming(kSignal, Impulse(500));
    bench.Run(500);
    return bench.Output(kOutput);
  };
  EXPECT_EQ(render(true), render(false));
}

TEST(LadderFilter, InputTurningStaticAtZeroEndsAsleepWithAConstantBlock) {
  ModuleBench bench(MakeModule(u"Moog Filter"));
  std::vector<float> burst(2000);
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = 0.5f * std::sin(0.05f * i);
  bench.SetStreaming(kSignal, burst);
  bench.SetStatic(kSignal, 0.0f, 2000);
  bench.Run(3 * 44100);
  EXPECT_TRUE(bench.IsSleeping());
  const auto& out = bench.Output(kOutput);
  for (std::size_t i = out.size() - 96; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(bench.States(kOutput).back().state, kStateOneOff);
  // An event wakes it.
  bench.SetStreaming(kSignal, burst, bench.Clock() + 10);
  bench.Run(96);
  EXPECT_FALSE(bench.IsSleeping());
}

}  // namespace ladder_filter_test
}  // namespace
}  // namespace quillon::test
