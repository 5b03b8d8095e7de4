#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/module/PinDatatype.h"
#include "modules/signal/ug_oscillator_pd.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/modules/PinTables.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace phase_dist_osc_test {

using Pd = ug_oscillator_pd;
constexpr double kTwo32 = 4294967296.0;
constexpr double kPi = std::numbers::pi;
constexpr double kRate = 44100.0;
// The DC tracker's coefficient: a one-pole corner near 7 Hz.
const double kDcCoefficient = 2.0 * std::sin(21.99115 / kRate);

// The breakpoints (x, y, z) of the eight waves as the module's definition lists them.
struct Point {
  double x, y, z;
};
const std::vector<std::vector<Point>> kWaves = {
    {{0, 0, 0}, {0.5, 0.5, -0.5}, {1, 1, 0}},  // Saw
    {{0, 0, 0},
     {0, 0, 0.25},
     {0.5, 0.5, -0.25},
     {0.5, 0.5, 0.25},
     {1, 1, -0.25},
     {1, 1, 0}},                                          // Square
    {{0, 0, 0}, {0, 0, 0.5}, {1, 1, -0.5}, {1, 1, 0}},    // Pulse
    {{0, 0, 0}, {0.5, 1, -0.5}, {1, 2, 0}},               // Dbl Sine
    {{0, 0, 0}, {0.5, 0.5, 0}, {1, 1, -0.5}, {1, 1, 0}},  // Saw-Pulse
    {{0, 0, 1}, {1, 1, 0}},                               // Reso1
    {{0, 0, 0}, {0.5, 0.5, 1}, {1, 1, 0}},                // Reso2
    {{0, 0, 1}, {0.5, 0.5, 1}, {1, 1, 0}},                // Reso3
};

bool Valid(int wave) { return wave >= 0 && wave < 8; }

// The wave at cycle position g and depth f (already clamped), before the DC tracker: the segment
// found by scanning from the start, interpolated, and the half-amplitude cosine read there.
double Formula(int wave, double g, double f) {
  const std::vector<Point>& p = kWaves[static_cast<std::size_t>(wave)];
  const bool resonant = wave >= 5;
  auto at = [&](std::size_t j) { return resonant ? p[j].x : p[j].x + p[j].z * f; };
  std::size_t j = 0;
  while (!(at(j) <= g && g < at(j + 1))) ++j;
  const double along = (g - at(j)) / (at(j + 1) - at(j));
  if (!resonant) return 0.5 * std::cos(2 * kPi * (p[j].y + (p[j + 1].y - p[j].y) * along));
  const double w = p[j].z + (p[j + 1].z - p[j].z) * along;
  return 0.5 - 0.5 * w + 0.5 * std::cos(2 * kPi * (10 * f + 1) * g) * w;
}

// What went into the DC tracker, from what came out: d starts at 0 and moves by c x out.
std::vector<double> BeforeTracker(const std::vector<float>& out) {
  std::vector<double> a(out.size());
  double d = 0;
  for (std::size_t n = 0; n < out.size(); ++n) {
    a[n] = out[n] + d;
    d += kDcCoefficient * out[n];
  }
  return a;
}

// The increment of 1 V per kHz mode: floor(f x 2^32 / rate + 0.5), f in single precision.
std::uint32_t KiloHertzIncrement(float pitch) {
  const double f = static_cast<double>(10000.0f * pitch);
  return static_cast<std::uint32_t>(std::floor(f * kTwo32 / kRate + 0.5));
}

double MeasuredHz(const std::vector<float>& x, std::size_t from) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < x.size(); ++i) {
    if (x[i - 1] <= 0 && x[i] > 0) {
      const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return (crossings - 1) / (last - first) * kRate;
}

TEST(PhaseDistOsc, PinTable) {
  constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum;
  ExpectPinTable(
      {u"Phase Dist Osc",
       0x1100,
       {{u"Pitch", I, A, u"5", u"100, 0, 10, 0", 0x1, u"1 Volt per Octave, 5V = Middle A"},
        {u"Modulation Depth", I, A, u"5", u"", 0x1,
         u"Controls Waveshape distortion. 0 to 10 Volts = 0 to 100%"},
        {u"Audio Out", O, A, u"0", u"", 0},
        {u"Wave1", I, E, u"0", u"Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3", 0x1,
         u"Selects different wave shapes"},
        {u"Wave2", I, E, u"0", u"None=-1,Saw,Square,Pulse,Dbl Sine,Saw-Pulse,Reso1,Reso2,Reso3",
         0x1},
        {u"Freq Scale", I, E, u"0", u"1 Volt/Octave, 1 Volt/kHz ", 0x40000}}});
}

// Every wave, alone and alternating with another, at several depths (static and moving), against
// the formula: sample n reads cycle position g = top 23 bits of n x increment, and each wrap of
// the phase hands the next cycle to the other wave. A wave value outside the lists counts as None.
TEST(PhaseDistOsc, EachWaveFollowsItsBreakpointFormula) {
  struct Case {
    int wave1, wave2;
    std::vector<float> depth;  // one value: static; more: streaming
    int change = -1;           // Wave1 becomes `changeTo` at this sample
    int changeTo = 0;
  };
  const float nan = std::nanf("");
  std::vector<Case> cases;
  for (int wave = 0; wave < 8; ++wave)
    for (const float depth : {0.0f, 0.3f, 0.8f, 1.5f}) cases.push_back({wave, -1, {depth}});
  std::vector<float> sweep(400);
  for (std::size_t n = 0; n < sweep.size(); ++n) sweep[n] = -0.1f + 1.2f * n / sweep.size();
  cases.push_back({0, 1, {0.6f}});  // Saw, Square, Saw ...
  cases.push_back({1, 0, {0.6f}});  // Square, Saw ...
  cases.push_back({6, 3, {0.4f}});  // resonant and ordinary in turn
  cases.push_back({2, -1, sweep});  // depth moving through and past its range
  cases.push_back({7, 4, sweep});
  cases.push_back({3, -1, {nan}});  // NaN counts as 0
  cases.push_back({4, -1, {-0.5f}});
  cases.push_back({-7, 1, {0.5f}});         // outside the list: Square alone
  cases.push_back({0, 40, {0.5f}});         // Saw alone
  cases.push_back({0, 2, {0.5f}, 250, 1});  // mid-cycle switch: the new pair starts at Wave1

  const float pitch = 0.0441f;  // 441 Hz at 1 V per kHz
  const std::uint32_t inc = KiloHertzIncrement(pitch);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "waves " << c.wave1 << "," << c.wave2 << " depth "
                                    << c.depth.front() << " (" << c.depth.size() << ")");
    ModuleBench bench(MakeModule(u"Phase Dist Osc"));
    bench.SetValueText(Pd::kFreqScale, "1");
    bench.SetStatic(Pd::kPitch, pitch);
    bench.SetValueText(Pd::kWave1, std::to_string(c.wave1));
    bench.SetValueText(Pd::kWave2, std::to_string(c.wave2));
    if (c.depth.size() == 1)
      bench.SetStatic(Pd::kDepth, c.depth[0]);
    else
      bench.SetStreaming(Pd::kDepth, c.depth);
    if (c.change >= 0) bench.SetValueText(Pd::kWave1, std::to_string(c.changeTo), c.change);
    bench.Run(400);
    const std::vector<double> a = BeforeTracker(bench.Output(Pd::kOut));

    int wave1 = c.wave1, slot = 0;
    std::uint32_t phase = 0;
    for (std::size_t n = 0; n < a.size(); ++n) {
      if (static_cast<int>(n) == c.change) wave1 = c.changeTo, slot = 0;
      std::vector<int> turns;
      for (const int w : {wave1, c.wave2})
        if (Valid(w)) turns.push_back(w);
      const float d = c.depth[std::min(n, c.depth.size() - 1)];
      const double f = d > 0 ? std::min(static_cast<double>(d), static_cast<double>(0.97f)) : 0.0;
      const double g = (phase >> 9) / 8388608.0;
      const int wave = turns[static_cast<std::size_t>(slot) % turns.size()];
      ASSERT_NEAR(a[n], Formula(wave, g, f), 5e-5) << "sample " << n;
      if (phase + inc < phase) ++slot;
      phase += inc;
    }
  }
}

// Independently of the breakpoints: without depth the ordinary waves are the plain cosine, and
// Dbl Sine runs through it twice a cycle.
TEST(PhaseDistOsc, WithoutDepthOrdinaryWavesAreThePlainCosine) {
  const std::uint32_t inc = KiloHertzIncrement(0.0441f);
  for (const auto& [wave, cycles] : {std::pair{"0", 1}, {"1", 1}, {"2", 1}, {"4", 1}, {"3", 2}}) {
    ModuleBench bench(MakeModule(u"Phase Dist Osc"));
    bench.SetValueText(Pd::kFreqScale, "1");
    bench.SetStatic(Pd::kPitch, 0.0441f);
    bench.SetStatic(Pd::kDepth, 0.0f);
    bench.SetValueText(Pd::kWave1, wave);
    bench.SetValueText(Pd::kWave2, "-1");
    bench.Run(300);
    const std::vector<double> a = BeforeTracker(bench.Output(Pd::kOut));
    for (std::size_t n = 0; n < a.size(); ++n) {
      const double g = (static_cast<std::uint32_t>(n * inc) >> 9) / 8388608.0;
      ASSERT_NEAR(a[n], 0.5 * std::cos(2 * kPi * cycles * g), 2e-5) << wave << " sample " << n;
    }
  }
}

// From 0 V (13.75 Hz) to 10.4 V (18.6 kHz, 2.4 samples a period) at 1 V per octave, and at
// 1 V per kHz: the rising zero crossings over a second give the frequency.
TEST(PhaseDistOsc, MeasuredFrequencyFollowsThePitchLaw) {
  struct Case {
    float pitch;
    const char* scale;
    double hz;
  };
  std::vector<Case> cases;
  for (const double volts : {0.0, 1.0, 3.0, 5.0, 6.5, 8.0, 10.0, 10.4})
    cases.push_back({static_cast<float>(volts / 10), "0", 440.0 * std::pow(2.0, volts - 5)});
  cases.push_back({0.3f, "1", 3000.0});
  cases.push_back({1.5f, "1", 15000.0});
  for (const Case& c : cases) {
    ModuleBench bench(MakeModule(u"Phase Dist Osc"));
    bench.SetValueText(Pd::kFreqScale, c.scale);
    bench.SetStatic(Pd::kPitch, c.pitch);
    bench.SetStatic(Pd::kDepth, 0.0f);
    bench.Run(44100 + 4410);
    EXPECT_NEAR(MeasuredHz(bench.Output(Pd::kOut), 4410) / c.hz, 1.0, 1e-4)
        << c.pitch << " " << c.scale;
  }
}

// The cosine table ends at 2^31 x 2^(-1/6) a sample (19644 Hz at 44100 Hz): a higher pitch is
// silent, a lower one plays again, whether the pitch is static or streams.
TEST(PhaseDistOsc, TooHighAPitchIsSilentUntilItFalls) {
  const float high = 1.05f, low = 0.5f;  // 19912 Hz and 440 Hz
  {
    ModuleBench bench(MakeModule(u"Phase Dist Osc"));
    bench.SetStatic(Pd::kPitch, high);
    bench.SetStatic(Pd::kPitch, low, 1000);
    bench.Run(2000);
    const std::vector<float>& y = bench.Output(Pd::kOut);
    for (std::size_t n = 0; n < 1000; ++n) ASSERT_EQ(y[n], 0.0f) << n;
    EXPECT_NE(y[1000], 0.0f);
    EXPECT_NEAR(MeasuredHz(y, 1100), 440.0, 2.0);
  }
  {
    std::vector<float> pitch(3000, low);
    std::fill(pitch.begin() + 1000, pitch.begin() + 2000, high);
    ModuleBench bench(MakeModule(u"Phase Dist Osc"));
    bench.SetStreaming(Pd::kPitch, pitch);
    bench.Run(3000);
    const std::vector<float>& y = bench.Output(Pd::kOut);
    // Each switch waits for the next run: at most two blocks.
    EXPECT_NEAR(MeasuredHz(std::vector<float>(y.begin(), y.begin() + 1000), 0), 440.0, 2.0);
    for (std::size_t n = 1000 + 96; n < 2000; ++n) ASSERT_EQ(y[n], 0.0f) << n;
    EXPECT_NEAR(MeasuredHz(y, 2000 + 2 * 96), 440.0, 2.0);
  }
}

TEST(PhaseDistOsc, WithNoValidWaveItIsSilent) {
  for (const auto& [wave1, wave2] : {std::pair{"8", "-1"}, {"-3", "99"}, {"32767", "-32768"}}) {
    ModuleBench bench(MakeModule(u"Phase Dist Osc"));
    bench.SetValueText(Pd::kWave1, wave1);
    bench.SetValueText(Pd::kWave2, wave2);
    bench.SetValueText(Pd::kWave1, "0", 500);  // a valid wave plays again
    bench.Run(1000);
    const std::vector<float>& y = bench.Output(Pd::kOut);
    for (std::size_t n = 0; n < 500; ++n) ASSERT_EQ(y[n], 0.0f) << wave1 << " " << n;
    float peak = 0;
    for (std::size_t n = 600; n < y.size(); ++n) peak = std::max(peak, std::abs(y[n]));
    EXPECT_GT(peak, 0.3f) << wave1;
  }
}

// Reso1 without depth has a mean of its own, which the tracker removes with a time constant
// of 1 / (2 pi x 7 Hz): 1002.6 samples at 44100 Hz. Cycle means at 4410 Hz (10 samples) show it.
TEST(PhaseDistOsc, TheMeanDecaysWithASevenHertzTimeConstant) {
  ModuleBench bench(MakeModule(u"Phase Dist Osc"));
  bench.SetValueText(Pd::kFreqScale, "1");
  bench.SetStatic(Pd::kPitch, 0.441f);
  bench.SetStatic(Pd::kDepth, 0.0f);
  bench.SetValueText(Pd::kWave1, "5");
  bench.SetValueText(Pd::kWave2, "-1");
  bench.Run(3000);
  const std::vector<float>& y = bench.Output(Pd::kOut);
  auto cycleMean = [&](int k) {
    double sum = 0;
    for (int n = 10 * k; n < 10 * k + 10; ++n) sum += y[static_cast<std::size_t>(n)];
    return sum / 10;
  };
  EXPECT_GT(cycleMean(0), 0.15);
  const double tau = 10.0 * (250 - 20) / std::log(cycleMean(20) / cycleMean(250));
  EXPECT_NEAR(tau, 1 / (2 * kPi * 7) * kRate, 10.0);
}

TEST(PhaseDistOsc, WildInputsGiveFiniteOutput) {
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f};
  std::vector<float> wild;
  for (int i = 0; i < 600; ++i)
    wild.push_back(i % 7 == 0 ? bad[(i / 7) % 5] : 0.3f * std::sin(0.05f * i));
  for (const char* wave : {"0", "1", "2", "3", "4", "5", "6", "7"}) {
    for (const char* scale : {"0", "1"}) {
      ModuleBench bench(MakeModule(u"Phase Dist Osc"));
      bench.SetValueText(Pd::kWave1, wave);
      bench.SetValueText(Pd::kWave2, "3");
      bench.SetValueText(Pd::kFreqScale, scale);
      bench.SetStreaming(Pd::kPitch, wild);
      bench.SetStreaming(Pd::kDepth, wild);
      bench.Run(600);
      for (const float v : bench.Output(Pd::kOut))
        ASSERT_TRUE(std::isfinite(v)) << wave << " " << scale;
    }
  }
}

}  // namespace phase_dist_osc_test
}  // namespace
}  // namespace quillon::test
