#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/shapes/WaveShapeCurve.h"
#include "modules/signal/ug_wave_shaper.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace wave_shaper_test {

using W = ug_wave_shaper;

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// -6 V to +6 V (volts / 10) in `n` samples.
std::vector<float> Ramp(int n) {
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    x[static_cast<std::size_t>(k)] = -0.6f + 1.2f * static_cast<float>(k) / (n - 1);
  return x;
}

// A shaper fed `input`, with curve text `shape`, run over the input's length.
std::unique_ptr<ModuleBench> Shaped(const char16_t* id, const std::u16string& shape,
                                    std::vector<float> input) {
  auto bench = std::make_unique<ModuleBench>(MakeModule(id));
  const auto n = static_cast<std::int64_t>(input.size());
  bench->SetValueText(W::kShape, Narrow(shape));
  bench->SetStreaming(W::kSignalIn, std::move(input));
  bench->Run(n);
  return bench;
}

// The straight line through points {volts in, volts out} at v volts; the end values beyond.
double ThroughPoints(const std::vector<std::pair<double, double>>& points, double v) {
  if (v <= points.front().first) return points.front().second;
  for (std::size_t k = 1; k < points.size(); ++k)
    if (v <= points[k].first) {
      const auto [x0, y0] = points[k - 1];
      const auto [x1, y1] = points[k];
      return y0 + (y1 - y0) * (v - x0) / (x1 - x0);
    }
  return points.back().second;
}

std::u16string PointText(const std::vector<std::pair<double, double>>& points) {
  std::string text;
  for (const auto& [x, y] : points) text += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
  return {text.begin(), text.end()};
}

TEST(WaveShapeCurve, PointTextsGiveGridPoints) {
  struct Case {
    const char16_t* text;
    std::vector<WavePoint> points;  // the first points; the rest stay at (-1, -1)
  };
  const Case cases[] = {
      {u"(1,2)", {{60, 30}}},
      {u" ( -2.5 ,\t4e-1 )(+1.5,-0)", {{25, 46}, {65, 50}}},
      {u"(abc,2)", {{50, 30}}},               // nothing readable is 0 V
      {u"(1.5x,2V)", {{65, 30}}},             // reading stops after the number
      {u"(1,2)(3", {{60, 30}}},               // no ")": the group is not read
      {u"(1;2)(3,4)", {{60, 10}, {80, 10}}},  // the first "," of the text gives y
      {u"no groups", {}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    std::vector<WavePoint> points(4, {-1, -1});
    ParseWaveShapeCurve(points.data(), 4, c.text);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const WavePoint want = k < c.points.size() ? c.points[k] : WavePoint{-1, -1};
      EXPECT_FLOAT_EQ(points[k].x, want.x) << Narrow(c.text) << " point " << k;
      EXPECT_FLOAT_EQ(points[k].y, want.y) << Narrow(c.text) << " point " << k;
    }
  }
  // Twelve groups into eleven points: the twelfth is ignored.
  std::u16string twelve;
  for (int k = 0; k < 12; ++k) twelve += u"(1,1)";
  std::vector<WavePoint> points(12, {-1, -1});
  ParseWaveShapeCurve(points.data(), kWaveShapePoints, twelve);
  EXPECT_FLOAT_EQ(points[10].x, 60);
  EXPECT_FLOAT_EQ(points[11].x, -1);
}

TEST(WaveShapeCurve, NumbersAreReadTheSameInACommaDecimalLocale) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
      comma = true;
      break;
    }
  WavePoint point;
  ParseWaveShapeCurve(&point, 1, u"(1.25,-0.5)");
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(point.x, 62.5f);
  EXPECT_FLOAT_EQ(point.y, 55.0f);
  if (!comma) GTEST_SKIP() << "no comma-decimal locale installed; read in the C locale only";
}

// Point curves against the straight lines through their points: the table's segments start at
// whole indices, so each is within one index step of its slope (0.1 / 51.2 signal units per
// volt of slope) of the line.
TEST(WaveShaper, PointCurvesFollowTheLinesThroughTheirPoints) {
  using Points = std::vector<std::pair<double, double>>;
  Points identity, inverted, rectifier, clipper;
  for (int v = -5; v <= 5; ++v) {
    identity.push_back({v, v});
    inverted.push_back({v, -v});
    rectifier.push_back({v, std::max(v, 0)});
    clipper.push_back({v, std::clamp(v, -2, 2)});
  }
  const double step = 0.1 / 51.2;
  const std::vector<float> input = Ramp(1201);
  for (const Points& points : {identity, inverted, rectifier, clipper}) {
    const std::u16string text = PointText(points);
    SCOPED_TRACE(Narrow(text));
    const auto bench = Shaped(u"WaveShaper", text, input);
    for (std::size_t k = 0; k < input.size(); ++k) {
      const double want = ThroughPoints(points, input[k] * 10.0) / 10.0;
      EXPECT_NEAR(bench->Output(W::kSignalOut)[k], want, step) << input[k] * 10 << " V";
    }
    EXPECT_FLOAT_EQ(bench->Output(W::kSignalOut)[0], points.front().second / 10.0f);  // entry 0
  }
  // The default text is the identity: +5 V comes out at 4.985 V, within the step.
  const auto fallback = Shaped(u"WaveShaper",
                               u"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)"
                               u"(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,3.0)(4.0,4.0)(5.0,5.0)",
                               {0.5f});
  EXPECT_NEAR(fallback->Output(W::kSignalOut)[0], 0.4985, 1e-4);
}

TEST(WaveShaper2, FormulasFillTheTableAtEveryStepOfX) {
  struct Case {
    const char16_t* formula;
    std::function<double(double)> volts;  // NaN: the entry is 0
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {u"5 * sin(x/PI)", [](double x) { return 5 * std::sin(x / std::numbers::pi); }},
      {u"x*x/5 - 2.5", [](double x) { return x * x / 5 - 2.5; }},
      {u"1/x", [nan](double x) { return x == 0 ? nan : 1 / x; }},  // division by zero there only
      {u"sqrt(x)", [nan](double x) { return x < 0 ? nan : std::sqrt(x); }},  // NaN becomes 0
      {u"exp(x*200)",
       [nan](double x) {  // past the float range: 0
         return std::exp(x * 200) * 0.1 > std::numeric_limits<float>::max() ? nan
                                                                            : std::exp(x * 200);
       }},
      {u"y * 2", [](double) { return 0.0; }},  // not a variable: zeros
      {u"5 * sin(", [](double) { return 0.0; }},
      {u"", [](double) { return 0.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.formula));
    const auto bench = Shaped(u"WaveShaper2", c.formula, {0.0f});
    const float* table = static_cast<W&>(bench->Module()).Curve();
    for (int i = 0; i <= 512; ++i) {
      const double v = c.volts(-5.0 + 10.0 * i / 512);
      const double want = std::isnan(v) ? 0.0 : v / 10;
      EXPECT_NEAR(table[i], want, std::abs(want) * 1e-6 + 1e-9) << "entry " << i;
    }
  }
  // A formula longer than the evaluator takes is refused whole, not cut.
  const auto longer = Shaped(u"WaveShaper2", u"x" + std::u16string(600, u' '), {0.3f});
  EXPECT_EQ(longer->Output(W::kSignalOut)[0], 0.0f);
}

TEST(WaveShaper2, RampOutputInterpolatesTheFormulaAndHoldsTheEndsBeyondFiveVolts) {
  const std::vector<float> input = Ramp(1201);
  const auto bench = Shaped(u"WaveShaper2", u"5 * sin(x/PI)", input);
  for (std::size_t k = 0; k < input.size(); ++k) {
    const double v = std::clamp(input[k] * 10.0, -5.0, 5.0);
    EXPECT_NEAR(bench->Output(W::kSignalOut)[k], 0.5 * std::sin(v / std::numbers::pi), 1e-5)
        << input[k] * 10 << " V";
  }
}

TEST(WaveShaper, LookupEdgesTakeTheEndEntries) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto bench =
      Shaped(u"WaveShaper2", u"x + 10", {-0.5f, 0.5f, -0.7f, 0.7f, nan, 1e30f, -1e30f});
  const float* table = static_cast<W&>(bench->Module()).Curve();
  const std::vector<float> want = {table[0],   table[512], table[0], table[512],
                                   table[512], table[512], table[0]};
  EXPECT_EQ(std::vector<float>(bench->Output(W::kSignalOut).begin(),
                               bench->Output(W::kSignalOut).begin() + 7),
            want);
  EXPECT_FLOAT_EQ(table[0], 0.5f);
  EXPECT_FLOAT_EQ(table[512], 1.5f);
}

TEST(WaveShaper, ANewCurveRebuildsTheTableAndReannouncesAStaticOutput) {
  ModuleBench bench(MakeModule(u"WaveShaper"));
  bench.SetStatic(W::kSignalIn, 0.2f);
  bench.Run(500);
  EXPECT_TRUE(bench.IsSleeping());
  EXPECT_NEAR(bench.Output(W::kSignalOut)[499], 0.2f, 0.002);  // the default identity
  // Five groups: the segments below -1 V turn round; the old curve stays above.
  bench.SetValueText(W::kShape, "(-5,5)(-4,4)(-3,3)(-2,2)(-1,1)", 600);
  bench.SetStatic(W::kSignalIn, -0.3f, 700);
  bench.Run(500);
  const auto states = bench.States(W::kSignalOut);
  EXPECT_NE(std::find(states.begin(), states.end(), StateAnnouncement{600, kStateOneOff}),
            states.end());
  EXPECT_NEAR(bench.Output(W::kSignalOut)[650], 0.2f, 0.002);  // above the fifth point: unchanged
  EXPECT_NEAR(bench.Output(W::kSignalOut)[799], 0.3f, 0.002);  // -3 V now gives +3 V
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(WaveShaper, CopiesOfOneModuleShareOneTableAndInstancesHaveTheirOwn) {
  ModuleBench first(MakeModule(u"WaveShaper2"), {.voices = 3});
  first.SetValueText(W::kShape, "x / 2");
  first.Run(10);
  ModuleBench second(MakeModule(u"WaveShaper2"));
  second.SetValueText(W::kShape, "x * 0");
  second.Run(10);
  const float* table = static_cast<W&>(first.Module()).Curve();
  for (int v = 1; v < 3; ++v) EXPECT_EQ(static_cast<W&>(first.Voice(v)).Curve(), table);
  EXPECT_NE(static_cast<W&>(second.Module()).Curve(), table);
  EXPECT_FLOAT_EQ(table[512], 0.25f);
  EXPECT_FLOAT_EQ(static_cast<W&>(second.Module()).Curve()[512], 0.0f);
}

}  // namespace wave_shaper_test
}  // namespace
}  // namespace quillon::test
