#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "modules/signal/PeakingEq.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace parametric_eq_test {

enum Pin : std::int32_t { kSignal, kPitch, kResonance, kOutput, kMode, kBoostCut, kFreqScale };
constexpr double kPi = std::numbers::pi;

double OctaveHz(double h) { return 440.0 * std::pow(2.0, 10.0 * h - 5.0); }

// The cookbook's peaking EQ in double precision: centre hz0, bandwidth in octaves, gain in dB.
std::complex<double> Cookbook(double hz0, double octaves, double db, double fs, double hz) {
  const double a = std::pow(10.0, db / 40.0), w0 = 2.0 * kPi * hz0 / fs;
  const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * octaves * w0 / std::sin(w0));
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / fs);
  const double c = -2.0 * std::cos(w0);
  return (1.0 + alpha * a + c * z1 + (1.0 - alpha * a) * z1 * z1) /
         (1.0 + alpha / a + c * z1 + (1.0 - alpha / a) * z1 * z1);
}

std::vector<float> RenderImpulse(float fs, float h, float r, float g) {
  ModuleBench bench(MakeModule(u"Parametric EQ"), {fs, 96});
  bench.SetStatic(kPitch, h);
  bench.SetStatic(kResonance, r);
  bench.SetStatic(kBoostCut, g);
  bench.SetStreaming(kSignal, Impulse(16384));
  bench.Run(16384);
  return bench.Output(kOutput);
}

TEST(ParametricEq, BoostsAndCutsTwentyDecibelsAtTheCentreOverOneOctave) {
  for (const float g : {0.2f, -0.2f}) {
    const auto ir = RenderImpulse(44100, 0.5f, 0.1f, g);
    const double db = 100.0 * g;
    EXPECT_NEAR(ToDb(std::abs(Dtft(ir, 440, 44100))), db, 0.01) << g;
    EXPECT_NEAR(ToDb(std::abs(Dtft(ir, 0, 44100))), 0.0, 0.01) << g;
    // The band edges, half an octave either side, are where the gain is half in decibels.
    EXPECT_NEAR(ToDb(std::abs(Dtft(ir, 440 * std::sqrt(2.0), 44100))), db / 2, 0.1) << g;
    EXPECT_NEAR(ToDb(std::abs(Dtft(ir, 440 / std::sqrt(2.0), 44100))), db / 2, 0.1) << g;
  }
}

TEST(ParametricEq, RenderedResponseMatchesTheCookbookFilter) {
  for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
    for (const auto& [h, r, g] :
         {std::tuple{0.3f, 0.2f, 0.12f}, {0.6f, 0.05f, -0.15f}, {0.8f, 0.3f, 0.06f}}) {
      const auto ir = RenderImpulse(fs, h, r, g);
      for (const double hz : {100.0, 500.0, 1000.0, 3000.0, 10000.0}) {
        const double expected = ToDb(std::abs(Cookbook(OctaveHz(h), 10 * r, 100 * g, fs, hz)));
        EXPECT_NEAR(ToDb(std::abs(Dtft(ir, hz, fs))), expected, 0.01)
            << fs << " " << h << " " << hz;
      }
    }
  }
}

TEST(ParametricEq, NoBoostPassesTheSignal) {
  ModuleBench bench(MakeModule(u"Parametric EQ"));
  std::vector<float> x(500);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.7f * std::sin(0.03f * i) + 0.1f;
  bench.SetStreaming(kSignal, x);
  bench.Run(500);
  // b equals a, so the terms cancel up to the rounding of five float products of up to about 2
  // each, fed back through well-damped poles.
  for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(bench.Output(kOutput)[i], x[i], 5e-6) << i;
}

TEST(ParametricEq, StaticInputSettlesToItselfAndSleepsAgainAfterAControlWakesIt) {
  ModuleBench bench(MakeModule(u"Parametric EQ"));
  bench.SetStatic(kBoostCut, 0.3f);
  std::vector<float> burst(200);
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = std::sin(0.1f * i);
  bench.SetStreaming(kSignal, burst);
  bench.SetStatic(kSignal, 0.25f, 200);
  bench.Run(3 * 44100);
  EXPECT_TRUE(bench.IsSleeping());
  EXPECT_EQ(bench.Output(kOutput).back(), 0.25f);
  EXPECT_EQ(bench.States(kOutput).back().state, kStateOneOff);

  // A new pitch wakes the settled filter; it settles and sleeps again rather than run for ever.
  bench.SetStatic(kPitch, 0.6f, bench.Clock() + 5);
  bench.Run(96);
  EXPECT_FALSE(bench.IsSleeping());
  bench.Run(3 * 44100);
  EXPECT_TRUE(bench.IsSleeping());
  EXPECT_NEAR(bench.Output(kOutput).back(), 0.25f, 1e-6);
}

TEST(ParametricEq, CentresAtAndAboveHalfTheSampleRateGiveFiniteStableCoefficients) {
  // 1 V per kHz: 22.05 kHz is half of 44.1 kHz (sin w = 0), 44.1 kHz is the sample rate itself,
  // a negative pitch a negative frequency; resonance below 0 would make the bandwidth negative.
  for (const float h : {2.205f, 4.41f, 100.0f, -0.3f}) {
    for (const float r : {-0.5f, 0.0f, 0.1f, 10.0f}) {
      const BiquadCoefficients c = PeakingEqFor(h, r, 1.0f, 1, 44100);
      for (const float v : {c.b0, c.b1, c.b2, c.a1, c.a2}) ASSERT_TRUE(std::isfinite(v)) << h;
      // Poles inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
      EXPECT_LE(std::fabs(c.a2), 1.0f) << h << " " << r;
      EXPECT_LE(std::fabs(c.a1), 1.0f + c.a2 + 1e-6f) << h << " " << r;
    }
  }
}

}  // namespace parametric_eq_test
}  // namespace
}  // namespace quillon::test
