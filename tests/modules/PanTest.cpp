#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "modules/signal/ug_pan.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace pan_test {

using P = ug_pan;
using X = ug_cross_fade;

// The gains of a position x (volts / 10) from the laws' formulas, read as the tables hold them
// (513 points, straight between): {first, second}, the first being the left gain of "Pan" and
// the input B gain of "X-Mix".
std::pair<double, double> LawGains(int law, double x) {
  const double a = std::clamp(0.5 - x, 0.0, 1.0);
  const auto f = [law](double t) {
    return law == 1 ? std::sin(t * std::numbers::pi / 2) : std::sqrt(t);
  };
  const auto curve = [&](double t) {
    if (law == 0) return t;
    const double p = 512 * t;
    const double i = std::min(std::floor(p), 511.0);
    return f(i / 512) + (f((i + 1) / 512) - f(i / 512)) * (p - i);
  };
  return {curve(a), curve(1 - a)};
}

// The VCA's decibel curve at volume v (volts / 10).
double DbCurve(double v) {
  if (v <= 0) return 0;
  double g = std::pow(10.0, (std::min(v, 3.0) - 1) * 3.8888888 / 2);
  if (v < 0.1) g *= std::sin(v * std::numbers::pi / 2 * 10);
  return g;
}

// -6 V to +6 V in `n` steps: past both ends of the control range.
std::vector<float> PositionRamp(int n) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    x[static_cast<std::size_t>(k)] = -0.6f + 1.2f * static_cast<float>(k) / (n - 1);
  return x;
}

TEST(Pan, GainsFollowEachFadeLawAcrossTheRangeWithCentreAndEndsExact) {
  const std::vector<float> positions = PositionRamp(97);
  for (int law = 0; law < 3; ++law) {
    SCOPED_TRACE("law " + std::to_string(law));
    // A streaming pan (the per-sample paths) against the formula.
    ModuleBench streaming(MakeModule(u"Pan"));
    streaming.SetStatic(P::kInput, 1.0f);
    streaming.SetStatic(P::kVolume, 1.0f);
    streaming.SetValueText(P::kFadeLaw, std::to_string(law));
    streaming.SetStreaming(P::kPan, positions);
    streaming.Run(static_cast<std::int64_t>(positions.size()));
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const auto [left, right] = LawGains(law, positions[k]);
      EXPECT_NEAR(streaming.Output(P::kLeftOut)[k], left, 2e-5) << positions[k] * 10 << " V";
      EXPECT_NEAR(streaming.Output(P::kRightOut)[k], right, 2e-5) << positions[k] * 10 << " V";
    }
    // Static positions (the stored gains): the centre, a = 0.75, both ends and beyond.
    for (const float x : {0.0f, -0.25f, -0.5f, 0.5f, -0.8f, 0.8f}) {
      ModuleBench bench(MakeModule(u"Pan"));
      bench.SetStatic(P::kInput, 1.0f);
      bench.SetStatic(P::kVolume, 1.0f);
      bench.SetStatic(P::kPan, x);
      bench.SetValueText(P::kFadeLaw, std::to_string(law));
      bench.Run(8);
      const auto [left, right] = LawGains(law, x);
      EXPECT_NEAR(bench.Output(P::kLeftOut)[7], left, 2e-6) << x * 10 << " V";
      EXPECT_NEAR(bench.Output(P::kRightOut)[7], right, 2e-6) << x * 10 << " V";
      if (std::abs(x) >= 0.5f) {  // fully to one side, exactly
        EXPECT_EQ(bench.Output(x < 0 ? P::kLeftOut : P::kRightOut)[7], 1.0f);
        EXPECT_EQ(bench.Output(x < 0 ? P::kRightOut : P::kLeftOut)[7], 0.0f);
      }
      if (x == 0.0f) {
        const float centre = law == 0 ? 0.5f : static_cast<float>(std::sqrt(0.5));
        EXPECT_FLOAT_EQ(bench.Output(P::kLeftOut)[7], centre);
        EXPECT_EQ(bench.Output(P::kLeftOut)[7], bench.Output(P::kRightOut)[7]);
      }
    }
  }
}

TEST(Pan, PublishedLawValuesAtAQuarterFromTheCentre) {
  struct Case {
    int law;
    double left, right;
  };
  for (const Case& c : {Case{1, 0.9239, 0.3827}, Case{2, 0.8660, 0.5}}) {
    ModuleBench bench(MakeModule(u"Pan"));
    bench.SetStatic(P::kInput, 1.0f);
    bench.SetStatic(P::kVolume, 1.0f);
    bench.SetStatic(P::kPan, -0.25f);  // a = 0.75
    bench.SetValueText(P::kFadeLaw, std::to_string(c.law));
    bench.Run(4);
    EXPECT_NEAR(bench.Output(P::kLeftOut)[3], c.left, 1e-4);
    EXPECT_NEAR(bench.Output(P::kRightOut)[3], c.right, 1e-4);
  }
}

TEST(Pan, VolumeFollowsTheDecibelCurveFromSilenceToUnity) {
  // A streaming volume from -1 V to 12 V (the table path), at the centre with law 0.
  std::vector<float> volume;
  for (int k = 0; k <= 130; ++k) volume.push_back(static_cast<float>(k - 10) / 100.0f);
  ModuleBench bench(MakeModule(u"Pan"));
  bench.SetStatic(P::kInput, 1.0f);
  bench.SetValueText(P::kFadeLaw, "0");
  bench.SetStreaming(P::kVolume, volume);
  bench.Run(static_cast<std::int64_t>(volume.size()));
  for (std::size_t k = 0; k < volume.size(); ++k)
    EXPECT_NEAR(bench.Output(P::kLeftOut)[k], 0.5 * DbCurve(volume[k]),
                2e-4 * DbCurve(volume[k]) + 1e-6)
        << volume[k] * 10 << " V";
  EXPECT_EQ(bench.Output(P::kLeftOut)[110], 0.5f);  // 10 V: unity
  EXPECT_EQ(bench.Output(P::kLeftOut)[10], 0.0f);   // 0 V: silence

  // The published decibel gain at 5 V, static.
  ModuleBench fixed(MakeModule(u"Pan"));
  fixed.SetStatic(P::kInput, 1.0f);
  fixed.SetStatic(P::kVolume, 0.5f);
  fixed.SetValueText(P::kFadeLaw, "0");
  fixed.Run(4);
  EXPECT_NEAR(fixed.Output(P::kLeftOut)[3], 0.5 * 0.10661, 1e-5);
}

TEST(Pan, ConstantOutputsSleepAndAHardPannedSideIsAnnouncedOnce) {
  // A static zero input sleeps even while the pan streams.
  {
    ModuleBench bench(MakeModule(u"Pan"));
    bench.SetStatic(P::kInput, 0.0f);
    bench.SetStreaming(P::kPan, PositionRamp(400));
    bench.Run(600);
    EXPECT_TRUE(bench.IsSleeping());
    for (const auto& s : bench.States(P::kLeftOut)) EXPECT_LT(s.state, kStateStreaming);
  }
  // So does a static volume of 0 V with a streaming input.
  {
    ModuleBench bench(MakeModule(u"Pan"));
    bench.SetStreaming(P::kInput, PositionRamp(400));
    bench.SetStatic(P::kVolume, 0.0f);
    bench.Run(600);
    EXPECT_TRUE(bench.IsSleeping());
    EXPECT_EQ(bench.Output(P::kRightOut)[300], 0.0f);
  }
  // Hard left with a streaming input: the right side is announced one-off, the left streams.
  {
    ModuleBench bench(MakeModule(u"Pan"));
    bench.SetStreaming(P::kInput, PositionRamp(400));
    bench.SetStatic(P::kVolume, 1.0f);
    bench.SetStatic(P::kPan, -0.5f);
    bench.Run(400);
    EXPECT_EQ(bench.States(P::kRightOut).back().state, kStateOneOff);
    EXPECT_EQ(bench.States(P::kLeftOut).back().state, kStateStreaming);
    EXPECT_EQ(bench.Output(P::kLeftOut)[123], PositionRamp(400)[123]);
    EXPECT_EQ(bench.Output(P::kRightOut)[123], 0.0f);
    EXPECT_FALSE(bench.IsSleeping());
  }
}

TEST(XMix, FadesFromInputBToInputAOnEachLaw) {
  const std::vector<float> positions = PositionRamp(97);
  constexpr float kA = 0.3f, kB = -0.7f;
  for (int law = 0; law < 3; ++law) {
    SCOPED_TRACE("law " + std::to_string(law));
    ModuleBench streaming(MakeModule(u"X-Mix"));
    streaming.SetStatic(X::kInputA, kA);
    streaming.SetStatic(X::kInputB, kB);
    streaming.SetValueText(X::kFadeLaw, std::to_string(law));
    streaming.SetStreaming(X::kMix, positions);
    streaming.Run(static_cast<std::int64_t>(positions.size()));
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const auto [b, a] = LawGains(law, positions[k]);
      EXPECT_NEAR(streaming.Output(X::kSignalOut)[k], kB * b + kA * a, 2e-5)
          << positions[k] * 10 << " V";
    }
    for (const float x : {0.5f, -0.5f, 0.0f, 0.9f}) {
      ModuleBench bench(MakeModule(u"X-Mix"));
      bench.SetStatic(X::kInputA, kA);
      bench.SetStatic(X::kInputB, kB);
      bench.SetStatic(X::kMix, x);
      bench.SetValueText(X::kFadeLaw, std::to_string(law));
      bench.Run(200);
      const float out = bench.Output(X::kSignalOut)[7];
      if (x >= 0.5f) {
        EXPECT_EQ(out, kA);  // +5 V and beyond pass A alone
      } else if (x == -0.5f) {
        EXPECT_EQ(out, kB);  // -5 V passes B alone
      } else if (x == 0.0f) {
        EXPECT_NEAR(out, (law == 0 ? 0.5 : std::sqrt(0.5)) * (kA + kB), 1e-7);
      }
      EXPECT_TRUE(bench.IsSleeping());  // every input static
    }
  }
}

// "X-Mix" is not linear in "Mix": a polyphonic mix with a polyphonic input makes it per voice.
TEST(XMix, IsPerVoiceWhenTheMixAndAnInputArePolyphonic) {
  struct Case {
    std::vector<std::int32_t> polyphonic;
    bool perVoice;
  };
  const Case cases[] = {
      {{X::kInputA, X::kInputB}, true},
      {{X::kInputA, X::kMix}, true},
      {{X::kInputB, X::kMix}, true},
      {{X::kInputA}, false},
      {{X::kMix}, false},
      {{X::kInputA, X::kFadeLaw}, false},
  };
  for (const Case& c : cases) {
    auto module = MakeModuleWithPlugs(u"X-Mix");
    for (const std::int32_t pin : c.polyphonic) module->Plug(pin)->flags |= PlugFlag::polyphonic;
    EXPECT_EQ(module->HasPolyphonicInput(), c.perVoice) << ::testing::PrintToString(c.polyphonic);
  }
  auto pan = MakeModuleWithPlugs(u"Pan");
  pan->Plug(P::kInput)->flags |= PlugFlag::polyphonic;
  EXPECT_FALSE(pan->HasPolyphonicInput());
  pan->Plug(P::kVolume)->flags |= PlugFlag::polyphonic;
  EXPECT_TRUE(pan->HasPolyphonicInput());
}

}  // namespace pan_test
}  // namespace
}  // namespace quillon::test
