#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "modules/signal/AllPassFilter.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace all_pass_filter_test {

constexpr std::int32_t kSignal = 0, kPitch = 1, kResonance = 2, kOutput = 3;
constexpr double kPi = std::numbers::pi;

TEST(AllPassFilter, ResonanceSetsTheWidthWithinItsLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::pair<float, float>> cases = {{0.0f, 0.5f}, {0.5f, 1.25f}, {1.0f, 2.0f},
                                                      {3.0f, 4.0f}, {-1.0f, 0.5f}, {nan, 0.5f}};
  for (const auto& [r, c] : cases) EXPECT_EQ(AllPassWidth(r), c) << r;
}

// a1 and a2 as the filter takes them: linear interpolation of exp(-2 pi u) and 2 cos(2 pi u) at
// u = i / 512, computed here in double.
double TableAt(double v, bool cosine) {
  const auto entry = [cosine](double i) {
    const double u = i / 512.0;
    return cosine ? 2.0 * std::cos(2.0 * kPi * u) : std::exp(-2.0 * kPi * u);
  };
  const double p = 512.0 * v, i = std::floor(p);
  return entry(i) + (entry(i + 1) - entry(i)) * (p - i);
}

double OctaveRatio(double h) { return 440.0 * std::pow(2.0, 10.0 * h - 5.0); }

std::complex<double> AnalyticResponse(double h, double r, double fs, double hz) {
  const double c = std::clamp(1.5 * r + 0.5, 0.5, 4.0);
  const double e = std::min(OctaveRatio(h) / fs, 0.5);
  const double g = std::min(e * c, 1.0);
  const double a1 = TableAt(g / 2, false) * TableAt(e, true), a2 = TableAt(g, false);
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / fs);
  return (a2 - a1 * z1 + z1 * z1) / (1.0 - a1 * z1 + a2 * z1 * z1);
}

TEST(AllPassFilter, RenderedResponseHasUnityGainAndTheAnalyticPhase) {
  for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
    for (const auto& [h, r] : {std::pair{0.5f, 0.5f}, {0.3f, 0.0f}, {0.7f, 1.0f}}) {
      ModuleBench bench(MakeModule(u"All Pass"), {fs, 96});
      bench.SetStatic(kPitch, h);
      bench.SetStatic(kResonance, r);
      bench.SetStreaming(kSignal, Impulse(16384));
      bench.Run(16384);
      for (const double hz : {100.0, 440.0, 1000.0, 5000.0, 15000.0}) {
        const std::complex<double> measured = Dtft(bench.Output(kOutput), hz, fs);
        const std::complex<double> expected = AnalyticResponse(h, r, fs, hz);
        // Single-precision coefficients and arithmetic: rounding of a few float epsilons per
        // sample accumulates over the ring, about 1 / (1 - R) samples long; near the poles the
        // phase moves with the rounding of a1 and a2 by about that squared.
        const double c = std::clamp(1.5 * r + 0.5, 0.5, 4.0);
        const double ring = 1.0 / (1.0 - std::exp(-kPi * OctaveRatio(h) * c / fs));
        EXPECT_NEAR(std::abs(measured), 1.0, 1e-5 + 4e-7 * ring) << fs << " " << h << " " << hz;
        EXPECT_NEAR(std::arg(measured / expected), 0.0, 1e-4 + 2e-8 * ring * ring)
            << fs << " " << h << " " << hz;
      }
    }
  }
}

// Worked out apart, in double precision: the exact poles would give -145.34 degrees; the
// interpolated tables move them slightly, to -145.155.
TEST(AllPassFilter, PhaseAtPitch5VoltsResonance5VoltsIsMinus145DegreesAt440Hz) {
  ModuleBench bench(MakeModule(u"All Pass"));  // pitch and resonance default to 5 V
  bench.SetStreaming(kSignal, Impulse(8192));
  bench.Run(8192);
  const double degrees = std::arg(Dtft(bench.Output(kOutput), 440.0, 44100.0)) * 180.0 / kPi;
  EXPECT_NEAR(degrees, -145.155, 0.01);
}

TEST(AllPassFilter, StaticInputSettlesToItselfAndSleepsWithinASecond) {
  ModuleBench bench(MakeModule(u"All Pass"));
  bench.SetStatic(kSignal, 0.2f);
  bench.Run(44100 + 3 * 96);
  EXPECT_TRUE(bench.IsSleeping());
  EXPECT_EQ(bench.Output(kOutput).back(), 0.2f);
  EXPECT_EQ(bench.States(kOutput).back().state, kStateOneOff);
}

}  // namespace all_pass_filter_test
}  // namespace
}  // namespace quillon::test
