#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "modules/signal/FilterShared.h"
#include "modules/signal/OnePoleFilter.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace one_pole_filter_test {

constexpr std::int32_t kSignal = 0, kPitch = 1, kOutput = 2, kFreqScale = 3;

// The pole from the frequency, in double precision, with the 0.495 fs limit.
double ExactPole(double hz, double fs) {
  return std::exp(-2.0 * std::numbers::pi * std::min(hz, 0.495 * fs) / fs);
}
double OctaveHz(double h) { return 440.0 * std::pow(2.0, 10.0 * h - 5.0); }

struct CoefficientCase {
  float h;
  std::int16_t scale;
  float fs;
  double hz;  // what the pitch law asks for
};

TEST(OnePoleFilter, CoefficientFollowsThePitchLawWithinTheStableRange) {
  const std::vector<CoefficientCase> cases = {
      {0.5f, kVoltPerOctave, 44100, 440},    {0.6f, kVoltPerOctave, 44100, 880},
      {1.0f, kVoltPerOctave, 44100, 14080},  {1.0f, kVoltPerOctave, 22050, 10914.75},
      {0.0f, kVoltPerOctave, 48000, 13.75},  {0.3f, kVoltPerOctave, 96000, OctaveHz(0.3)},
      {-0.1f, kVoltPerOctave, 48000, 6.875}, {0.3f, kVoltPerKHz, 48000, 3000},
      {5.0f, kVoltPerKHz, 96000, 47520},     {-0.1f, kVoltPerKHz, 48000, 0},  // clamped at 0 Hz
  };
  for (const auto& c : cases) {
    std::vector<float> table(kFilterTableSize);
    FillOnePoleTable(table.data(), c.fs);
    const double expected = ExactPole(c.hz, c.fs);
    // Off the table's points the linear interpolation may miss by an eighth of the second
    // difference of the exact curve.
    const double step = 10.0 / 512.0;
    const double curvature = c.scale == kVoltPerOctave && c.h > 0
                                 ? std::abs(ExactPole(OctaveHz(c.h + step), c.fs) - 2 * expected +
                                            ExactPole(OctaveHz(c.h - step), c.fs))
                                 : 0.0;
    EXPECT_NEAR(OnePoleCoefficient(table.data(), c.h, c.scale, c.fs), expected,
                curvature / 8 + 1e-6)
        << c.h << " " << c.scale << " " << c.fs;
  }
  EXPECT_NEAR(OnePoleCoefficientForHz(440, 44100), 0.93923518, 1e-7);
}

TEST(OnePoleFilter, StepResponseAtPitch5VoltsIsOneMinusAToTheN) {
  const double a = 0.93923518;  // exp(-2 pi 440 / 44100)
  for (const char16_t* id : {u"1 Pole LP", u"1 Pole HP"}) {
    ModuleBench bench(MakeModule(id));
    bench.SetStreaming(kSignal, std::vector<float>(300, 1.0f));
    bench.Run(300);
    const auto& out = bench.Output(kOutput);
    for (int n = 0; n < 300; ++n) {
      const double lowPass = 1.0 - std::pow(a, n + 1);
      ASSERT_NEAR(out[n], id[7] == u'L' ? lowPass : 1.0 - lowPass, 2e-6) << n;
    }
  }
}

// |H| of the rendered impulse response against (1 - a) / (1 - a z^-1) (high-pass: 1 - that), at
// the cutoff and one and two octaves above, for several cutoffs and sample rates.
TEST(OnePoleFilter, RenderedResponseMatchesTheDifferenceEquation) {
  for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
    for (const float h : {0.3f, 0.5f, 0.7f}) {
      for (const char16_t* id : {u"1 Pole LP", u"1 Pole HP"}) {
        const bool lowPass = id[7] == u'L';
        ModuleBench bench(MakeModule(id), {fs, 96});
        bench.SetStatic(kPitch, h);
        bench.SetStreaming(kSignal, Impulse(8192));
        bench.Run(8192);
        const double a = ExactPole(OctaveHz(h), fs);
        for (const double hz : {OctaveHz(h), 2 * OctaveHz(h), 4 * OctaveHz(h)}) {
          const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / fs);
          const std::complex<double> lp = (1.0 - a) / (1.0 - a * z1);
          const double expected = std::abs(lowPass ? lp : 1.0 - lp);
          const double measured = std::abs(Dtft(bench.Output(kOutput), hz, fs));
          // Float coefficient and table interpolation: well inside 0.01 dB.
          EXPECT_NEAR(ToDb(measured), ToDb(expected), 0.01) << fs << " " << h << " " << hz;
        }
      }
    }
  }
}

TEST(OnePoleFilter, StaticInputSettlesHoldsAndSleepsAndAnEventWakesIt) {
  for (const char16_t* id : {u"1 Pole LP", u"1 Pole HP"}) {
    const bool lowPass = id[7] == u'L';
    ModuleBench bench(MakeModule(id));
    bench.SetStatic(kSignal, 0.3f);  // static at Open: y starts at 0.3, no glide from 0
    bench.Run(44100 + 192);          // the guard, due a second after the start, lets it sleep
    EXPECT_TRUE(bench.IsSleeping());
    for (const float y : bench.Output(kOutput)) ASSERT_EQ(y, lowPass ? 0.3f : 0.0f);

    bench.SetStatic(kSignal, 0.5f, 45000);
    bench.Run(45000 + 96 - bench.Clock());
    EXPECT_FALSE(bench.IsSleeping());
    bench.Run(2 * 44100);
    EXPECT_TRUE(bench.IsSleeping());
    const auto& out = bench.Output(kOutput);
    EXPECT_EQ(out.back(), lowPass ? 0.5f : 0.0f);
    // The glide from 0.3 to 0.5 with a = 0.939235 ends within about 200 samples.
    EXPECT_NEAR(out[45000], lowPass ? 0.5 - 0.2 * 0.93923518 : 0.2 * 0.93923518, 1e-6);
    const auto states = bench.States(kOutput);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[states.size() - 2], (StateAnnouncement{45000, kStateStreaming}));
    EXPECT_EQ(states.back().state, kStateOneOff);
    EXPECT_GT(states.back().time, 45000 + 150);
    EXPECT_LT(states.back().time, 45000 + 400);
  }
}

TEST(OnePoleFilter, FreqScaleSwitchesTheLawWhileRunning) {
  ModuleBench bench(MakeModule(u"1 Pole LP"));
  bench.SetStatic(kPitch, 0.044f);  // 440 Hz at 1 V per kHz
  bench.SetValueText(kFreqScale, "1");
  bench.SetStreaming(kSignal, std::vector<float>(10, 1.0f));
  bench.Run(10);
  EXPECT_NEAR(bench.Output(kOutput)[9], 1.0 - std::pow(0.93923518, 10), 2e-6);
}

}  // namespace one_pole_filter_test
}  // namespace
}  // namespace quillon::test
