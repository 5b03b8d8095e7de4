/*
 * Measures the gain of the VCA module and compares it with formulas computed separately in double
 * precision. StaticGain holds both inputs still and reads the gain directly, while the streaming
 * test sweeps the volume and allows for the error of table interpolation. Expected supplies the
 * reference for both. The last test covers the case where a static zero makes the other, moving
 * input irrelevant.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "modules/signal/ug_vca.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace vca_test {

using V = ug_vca;

// The curves from their formulas, in double precision (x = volts / 10).
double Expected(int curve, double x) {
  // The formulas are not meant for negative volume: linear at -0.3 would leave the last line as
  // -0.3 * -0.3 * 1000 = 90.
  if (x <= 0) return 0;
  if (curve != V::kLinear) x = std::min(x, 3.0);
  double g;
  switch (curve) {
    case V::kLinear:
      g = x;
      break;
    case V::kDecibel:
      g = std::pow(10.0, (x - 1) * 3.8888888 / 2);
      // Below 1 V a quarter sine takes the gain down to zero. It is 1 at x = 0.1, so the curve has
      // no jump there; at x = 0.05 it turns 0.014216 into the 0.010052 of the table below.
      if (x < 0.1) g *= std::sin(x * std::numbers::pi / 2 * 10);
      break;
    case V::kDecibelOld: {
      double m = (x - 1) * 5;
      // Under 2 V the exponent falls three times as fast, joining at -4: x = 0.1 gives -4.5, which
      // becomes -5.5.
      if (m < -4) m = (m + 4) * 3 - 4;
      g = std::pow(10.0, m);
      break;
    }
    default:
      g = 1 - (1 - std::exp(3 * (x - 1))) / (1 - std::exp(-3.0));
  }
  // The last 10 mV fade linearly to zero on top of any curve, so x = 0.0005 halves the gain.
  return x < 0.001 ? g * x * 1000 : g;
}

float StaticGain(int curve, float volume) {
  ModuleBench bench(MakeModule(u"VCA"));
  // With a signal of 1 the output sample is the gain itself.
  bench.SetStatic(V::kSignal, 1.0f);
  bench.SetStatic(V::kVolume, volume);
  bench.SetValueText(V::kResponseCurve, std::to_string(curve));
  bench.Run(10);
  return bench.Output(V::kOutput)[9];
}

TEST(Vca, StaticGainsFollowTheirCurves) {
  struct Case {
    int curve;
    float volume;
    double gain;  // the published values
  };
  const std::vector<Case> cases = {
      {V::kExponential, 0.5f, 0.18243},  {V::kDecibel, 0.5f, 0.10661},
      {V::kDecibelOld, 0.5f, 0.0031623}, {V::kLinear, 0.5f, 0.5},
      {V::kExponential, 0.8f, 0.52517},  {V::kDecibel, 0.8f, 0.40842},
      {V::kDecibelOld, 0.8f, 0.1},       {V::kLinear, 0.8f, 0.8},
      {V::kDecibel, 0.05f, 0.010052},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(StaticGain(c.curve, c.volume), c.gain, 5e-6) << c.curve << " " << c.volume;
  for (const int curve : {0, 1, 2, 3}) {
    EXPECT_NEAR(StaticGain(curve, 1.0f), 1.0, 1e-6) << curve;
    EXPECT_EQ(StaticGain(curve, 0.0f), 0.0f) << curve;
    EXPECT_EQ(StaticGain(curve, -0.3f), 0.0f) << curve;
    EXPECT_NEAR(StaticGain(curve, 0.0005f), Expected(curve, 0.0005), 1e-7) << curve;
  }
  // Above 30 V the curves stop at their 30 V value; the linear gain keeps growing.
  EXPECT_NEAR(StaticGain(V::kExponential, 4.0f), Expected(V::kExponential, 3.0), 1e-3);
  EXPECT_NEAR(StaticGain(V::kDecibel, 4.0f), Expected(V::kDecibel, 3.0), 1e-3);
  EXPECT_EQ(StaticGain(V::kLinear, 4.0f), 4.0f);
}

TEST(Vca, StreamingVolumeReadsTheCurveTables) {
  std::vector<float> volume;
  // The factor 1.003 moves the points off the multiples of 0.0025, so that values between table
  // entries are tested too.
  for (int i = -100; i < 1400; ++i) volume.push_back(i * 0.0025f * 1.003f);  // -2.5 V to 35 V
  for (const int curve : {0, 1, 2, 3}) {
    ModuleBench bench(MakeModule(u"VCA"));
    bench.SetStatic(V::kSignal, 0.5f);
    bench.SetValueText(V::kResponseCurve, std::to_string(curve));
    bench.SetStreaming(V::kVolume, volume);
    bench.Run(static_cast<std::int64_t>(volume.size()));
    const auto& y = bench.Output(V::kOutput);
    for (std::size_t i = 0; i < volume.size(); ++i) {
      const double x = curve == V::kLinear ? volume[i] : std::min(volume[i], 3.0f);
      // Linear interpolation between entries 2.5 mV apart misses the steepest curve (10^(5(x-1)))
      // by up to (5 ln 10)^2 0.0025^2 / 8 = 1e-4 of its value.
      const double g = Expected(curve, x);
      // Dividing by the signal of 0.5 gives the gain back. The tolerance is absolute for small
      // gains and becomes relative once g passes about 0.91.
      ASSERT_NEAR(y[i] / 0.5, g, std::max(1e-4, 1.1e-4 * g)) << curve << " " << i;
    }
  }
}

TEST(Vca, AStaticZeroSignalOrVolumeGivesAOneOffOutputAndSleeps) {
  for (const bool zeroSignal : {true, false}) {
    ModuleBench bench(MakeModule(u"VCA"));
    std::vector<float> moving(1000);
    for (std::size_t i = 0; i < moving.size(); ++i) moving[i] = std::sin(0.01f * i);
    if (zeroSignal) {
      bench.SetStatic(V::kSignal, 0.0f);
      bench.SetStreaming(V::kVolume, moving);
    } else {
      bench.SetStreaming(V::kSignal, moving);
      // A volume below zero has to count as zero here, although the signal keeps moving.
      bench.SetStatic(V::kVolume, -0.1f);
    }
    bench.Run(1000);
    EXPECT_TRUE(bench.IsSleeping());
    for (const float v : bench.Output(V::kOutput)) ASSERT_EQ(v, 0.0f);
    const auto states = bench.States(V::kOutput);
    // Stops the test before back() is called on an empty vector, which would be undefined.
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back().state, 1);
  }
}

}  // namespace vca_test
}  // namespace
}  // namespace quillon::test
