#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

#include "modules/signal/OscTables.h"
#include "modules/signal/ug_oscillator2.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace oscillator_test {

using Osc = ug_oscillator2;
constexpr double kTwo32 = 4294967296.0;

// Frequency from the rising zero crossings, interpolated between samples.
double MeasuredHz(const std::vector<float>& x, double fs) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] <= 0 && x[i] > 0) {
      const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  return (crossings - 1) / (last - first) * fs;
}

std::vector<float> Render(float pitch, const char* waveform, std::int64_t n,
                          float sampleRate = 44100.0f) {
  ModuleBench bench(MakeModule(u"Oscillator"), {.sampleRate = sampleRate});
  bench.SetStatic(Osc::kPitch, pitch);
  bench.SetValueText(Osc::kWaveformPin, waveform);
  bench.Run(n);
  return bench.Output(Osc::kOut);
}

TEST(OscPitchLaw, IncrementsFollowOneVoltPerOctaveAndOneVoltPerKilohertz) {
  ModuleBench bench(MakeModule(u"Oscillator"));
  bench.Run(1);
  SharedTable pitchLookup;
  const float* table = OpenOscPitchTable(bench.Module(), pitchLookup);
  // The table takes 0.8 (8 V at entry 0) and the reciprocal of the rate in single precision.
  const double a440 = 440.0 * kTwo32 * static_cast<double>(1.0f / 44100.0f) *
                      std::exp2(10.0 * static_cast<double>(0.8f) - 8.0);
  struct Case {
    float pitch;
    std::int16_t scale;
    double expected;  // exact increment; -1 for saturation
    double tolerance;
  };
  const std::vector<Case> cases = {
      {0.5f, 0, a440, 2},
      {0.4f, 0, a440 / 2, 1},
      {0.6f, 0, a440 * 2, 4},
      {0.73f, 0, a440 * std::pow(2.0, 2.3), a440 * 20 * 1e-7},
      {0.1f, 0, a440 / 16, 1},
      {1.1f, 0, a440 * 64, 128},  // 28160 Hz still fits in 32 bits
      {1.166f, 0, 4294967295.0, 0},
      {1.7f, 0, 4294967295.0, 0},
      {-2.4f, 0, 0, 0},
      {std::nanf(""), 0, 0, 0},
      {0.1f, 1, std::floor(1000 * kTwo32 / 44100 + 0.5), 1},
      {-0.1f, 1, 0, 0},
      {3.0f, 1, 2147483648.0, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(PitchToIncrement(table, c.pitch, c.scale, 44100.0f), c.expected, c.tolerance)
        << c.pitch << " scale " << c.scale;
}

TEST(OscWaveTables, FamiliesBoundsAndWrapSamples) {
  EXPECT_EQ(WaveGroupTops(kWaveSaw),
            (std::vector<std::int32_t>{1, 2, 3, 5, 8, 12, 17, 25, 36, 51, 73, 104, 148, 210, 256}));
  EXPECT_EQ(WaveGroupTops(kWaveTriangle),
            (std::vector<std::int32_t>{1, 3, 5, 9, 13, 19, 27, 39, 57, 81, 115, 163, 231, 255}));
  EXPECT_EQ(WaveFamilyName(kWaveSaw, true), u"QnOsc2Wave2G1");

  ModuleBench bench(MakeModule(u"Oscillator"));
  bench.Run(1);  // the oscillator has built the families
  for (const auto& [kind, smooth] :
       {std::pair{kWaveSaw, true}, {kWaveSaw, false}, {kWaveTriangle, false}, {kWaveSine, true}}) {
    WaveFamily family;
    family.Open(bench.Module(), kind, smooth);
    std::vector<std::int32_t> tops = WaveGroupTops(kind);
    ASSERT_EQ(family.Count(), static_cast<std::int32_t>(tops.size()));
    const auto n = family.Count();
    for (std::int32_t i = 0; i < n; ++i) {
      const float* t = family.Table(i);
      const double e = std::ldexp(1.0, 31) / tops[n - 1 - i] * std::pow(2.0, -2.0 / 12);
      EXPECT_EQ(HighBound(t), static_cast<std::uint32_t>(e)) << kind << " " << i;
      if (i == 0) {
        EXPECT_EQ(Threshold(t), 0u);
        EXPECT_EQ(LowBound(t), 0u);
      } else {
        EXPECT_EQ(Threshold(t), HighBound(family.Table(i - 1)));
        const double re = std::ldexp(1.0, 31) / tops[n - i] * std::pow(2.0, -2.0 / 12);
        EXPECT_EQ(LowBound(t), static_cast<std::uint32_t>(re * std::pow(2.0, -1.0 / 12)));
      }
      const float* s = WaveSamples(t);
      EXPECT_EQ(s[512], s[0]);
      EXPECT_EQ(s[513], s[1]);
    }
  }
  // The fundamental-only table ends at 2^31 x 2^(-1/6); above it the oscillator is silent.
  WaveFamily saw;
  saw.Open(bench.Module(), kWaveSaw, true);
  const std::uint32_t limit =
      static_cast<std::uint32_t>(std::ldexp(1.0, 31) * std::pow(2.0, -1.0 / 6));
  EXPECT_EQ(ChooseWaveIndex(saw, limit), 14);
  EXPECT_EQ(ChooseWaveIndex(saw, limit + 1), -1);
  EXPECT_EQ(ChooseWaveIndex(saw, 1000), 0);
  EXPECT_EQ(ChooseWaveIndex(WaveFamily{}, 1000), -1);
  // Tables hold phase increments and samples of one cycle: every rate reads the same ones.
  ModuleBench other(MakeModule(u"Oscillator"), {.sampleRate = 96000.0f});
  WaveFamily sawAt96k;
  sawAt96k.Open(other.Module(), kWaveSaw, true);
  EXPECT_EQ(sawAt96k.Table(0), saw.Table(0));
}

// Each table against the Fourier series summed directly in extended precision, harmonic by
// harmonic with its own sine, at phases spread over the cycle. A sample is a float near 0.5 at
// most, so 2e-7 is a few of its last-place units: what storing it as a float costs, and far below
// what a single-precision sum over 256 harmonics or a single-precision 2 pi would lose.
TEST(OscWaveTables, SamplesMatchTheFourierSeriesSummedInExtendedPrecision) {
  ModuleBench bench(MakeModule(u"Oscillator"));
  bench.Run(1);
  struct Kind {
    std::int32_t kind;
    bool smooth;
    std::int32_t step;  // harmonic numbers 1, 1 + step, ...
    long double scale;  // amplitude of harmonic n: scale / n (saw) or +-scale / n^2 (triangle)
  };
  const long double pi = std::numbers::pi_v<long double>;
  for (const Kind& k : {Kind{kWaveSaw, true, 1, -0.32L}, Kind{kWaveSaw, false, 1, -0.32L},
                        Kind{kWaveTriangle, false, 2, 0.405L}, Kind{kWaveSine, true, 1, 0.5L}}) {
    WaveFamily family;
    family.Open(bench.Module(), k.kind, k.smooth);
    const std::vector<std::int32_t> tops = WaveGroupTops(k.kind);
    const auto n = family.Count();
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t top = tops[n - 1 - i];
      const long double count = (top - 1) / k.step + 1;  // harmonics in this table
      for (const std::int32_t j : {0, 1, 37, 128, 200, 255, 256, 383, 511}) {
        long double sum = 0.0L;
        for (std::int32_t h = 1, index = 0; h <= top; h += k.step, ++index) {
          long double a = k.kind == kWaveTriangle ? ((index & 1) ? -k.scale : k.scale) /
                                                        (static_cast<long double>(h) * h)
                                                  : k.scale / h;
          if (k.kind == kWaveSine) a = k.scale;
          if (k.smooth) a *= 0.54L + 0.46L * std::cos(pi * (h - 1) / count);
          sum += a * std::sin(2.0L * pi * h * j / 512.0L);
        }
        EXPECT_NEAR(WaveSamples(family.Table(i))[j], static_cast<double>(sum), 2e-7)
            << "kind " << k.kind << " smooth " << k.smooth << " table " << i << " sample " << j;
      }
    }
  }
}

// The process's shared tables start empty here.
TEST(Oscillator, OpensOnlyTheWaveTablesItCanPlay) {
  InFreshProcess([] {
    const auto built = [](ug_base& m, std::int32_t kind, bool smooth) {
      return m.AllocateSharedFloatTable(WaveFamilyName(kind, smooth), kAnyRate, 0, false, true) !=
             nullptr;
    };
    // Waveform and smoothing left at their project values: the sine family alone.
    ModuleBench sine(MakeModule(u"Oscillator"),
                     {.fixedInputs = {{Osc::kWaveformPin, "0"}, {Osc::kSmooth, "1"}}});
    sine.Run(400);
    const std::vector<float> out = sine.Output(Osc::kOut);
    for (std::size_t k = 100; k < out.size(); ++k)
      ASSERT_NEAR(out[k], 0.5 * std::sin(2 * std::numbers::pi * 440 * k / 44100.0), 2e-3) << k;
    EXPECT_TRUE(built(sine.Module(), kWaveSine, true));
    EXPECT_FALSE(built(sine.Module(), kWaveSaw, true));
    EXPECT_FALSE(built(sine.Module(), kWaveSaw, false));
    EXPECT_FALSE(built(sine.Module(), kWaveTriangle, false));
    // A fixed saw whose smoothing may change: both saw families.
    ModuleBench saw(MakeModule(u"Oscillator"), {.fixedInputs = {{Osc::kWaveformPin, "1"}}});
    saw.Run(1);
    EXPECT_TRUE(built(saw.Module(), kWaveSaw, true));
    EXPECT_TRUE(built(saw.Module(), kWaveSaw, false));
    EXPECT_FALSE(built(saw.Module(), kWaveTriangle, false));
    // A waveform that may change: every family.
    ModuleBench any(MakeModule(u"Oscillator"));
    any.Run(1);
    EXPECT_TRUE(built(any.Module(), kWaveTriangle, false));
  });
}

TEST(Oscillator, MeasuredFrequencyIsOneVoltPerOctaveWithFiveVoltsAtA) {
  for (const float volts : {1.0f, 3.0f, 5.0f, 7.0f, 9.0f}) {
    const double hz = 440.0 * std::pow(2.0, volts - 5.0);
    EXPECT_NEAR(MeasuredHz(Render(volts / 10, "0", 44100), 44100) / hz, 1.0, 2e-5) << volts;
  }
  EXPECT_NEAR(MeasuredHz(Render(0.5f, "0", 48000, 48000.0f), 48000), 440.0, 0.01);
}

TEST(Oscillator, SawRisesOverOnePeriodAndRampMirrorsIt) {
  const std::vector<float> saw = Render(0.5f, "1", 4410);
  const std::vector<float> ramp = Render(0.5f, "2", 4410);
  EXPECT_NEAR(MeasuredHz(saw, 44100), 440.0, 0.05);
  float lo = 1, hi = -1;
  for (std::size_t i = 100; i < saw.size(); ++i) {
    lo = std::min(lo, saw[i]);
    hi = std::max(hi, saw[i]);
    EXPECT_FLOAT_EQ(ramp[i], -saw[i]);
  }
  EXPECT_NEAR(lo, -0.5, 0.06);
  EXPECT_NEAR(hi, 0.5, 0.06);
}

TEST(Oscillator, HighSawStaysBandLimited) {
  // 8.5 V is 4978 Hz: the table kept has harmonics 1 to 3 (the 5th would pass 2 semitones below
  // half the rate). A saw with every harmonic would alias its 5th to 19210 Hz at -24 dB. Every
  // component but harmonics 1 to 3 must stay 80 dB below the fundamental: what remains is the
  // linear interpolation's images, about (n / 512)^2 of harmonic n, and float rounding.
  const double fs = 44100, f0 = 440.0 * std::pow(2.0, 3.5);
  std::vector<float> x = Render(0.85f, "1", 44100 + 2000);
  x.erase(x.begin(), x.begin() + 2000);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] *= 0.5f - 0.5f * std::cos(2 * std::numbers::pi * i / x.size());  // Hann window
  const double fundamental = std::abs(Dtft(x, f0, fs));
  double worst = 0;
  for (int k = 4; k < 1100; ++k) {
    double f = std::fmod(k * f0, fs);
    if (f > fs / 2) f = fs - f;
    bool nearHarmonic = false;
    for (int h = 1; h <= 3; ++h) nearHarmonic |= std::abs(f - h * f0) < 20;
    if (!nearHarmonic) worst = std::max(worst, std::abs(Dtft(x, f, fs)));
  }
  EXPECT_LT(worst / fundamental, 1e-4);
}

TEST(Oscillator, PulseWidthSetsTheDuty) {
  for (const auto& [width, duty] : {std::pair{0.0f, 0.5},
                                    {0.5f, 0.25},
                                    {0.99f, 0.005},
                                    {1.5f, 0.005},
                                    {std::nanf(""), 0.995}}) {
    ModuleBench bench(MakeModule(u"Oscillator"));
    bench.SetStatic(Osc::kPitch, 0.1f);  // 27.5 Hz
    bench.SetValueText(Osc::kWaveformPin, "4");
    bench.SetStatic(Osc::kPulseWidth, width);
    const int periods = 27, length = 43298;  // 27 periods of 27.5 Hz
    bench.Run(100 + length);
    const auto& y = bench.Output(Osc::kOut);
    int high = 0;
    // High is 1 - d, low -d: count the samples above the middle, clear of the edges' ripple.
    for (std::size_t i = 100; i < y.size(); ++i) high += y[i] > 0.5 - duty;
    EXPECT_NEAR(static_cast<double>(high) / length, duty, 1.0 / (periods * 200.0)) << width;
  }
}

TEST(Oscillator, TooHighAPitchFadesToSilenceOver20Samples) {
  ModuleBench bench(MakeModule(u"Oscillator"));
  bench.SetValueText(Osc::kWaveformPin, "0");
  bench.SetStatic(Osc::kPitch, 0.5f);
  bench.SetStatic(Osc::kPitch, 1.2f, 1000);
  bench.Run(1200);
  const auto& y = bench.Output(Osc::kOut);
  EXPECT_NE(y[1010], 0.0f);
  for (std::size_t i = 1020; i < y.size(); ++i) ASSERT_EQ(y[i], 0.0f) << i;
}

TEST(Oscillator, PhaseModHalfACycleInvertsTheSine) {
  const std::vector<float> plain = Render(0.5f, "0", 1000);
  ModuleBench bench(MakeModule(u"Oscillator"));
  bench.SetStatic(Osc::kPitch, 0.5f);
  bench.SetValueText(Osc::kWaveformPin, "0");
  bench.SetStatic(Osc::kPhaseMod, 0.5f);
  bench.SetStatic(Osc::kPmDepth, 1.0f);
  bench.Run(1000);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_NEAR(bench.Output(Osc::kOut)[i], -plain[i], 1e-5);
}

TEST(Oscillator, SyncRestartsTheCycleAtTheCrossing) {
  // 441 Hz: 100 samples a period, so the free-running saw one period on is the restarted one.
  const float pitch = static_cast<float>((5.0 + std::log2(441.0 / 440.0)) / 10.0);
  const std::vector<float> free = Render(pitch, "1", 1000);
  for (const bool fade : {false, true}) {
    ModuleBench bench(MakeModule(u"Oscillator"));
    bench.SetStatic(Osc::kPitch, pitch);
    bench.SetValueText(Osc::kWaveformPin, "1");
    bench.SetValueText(Osc::kSyncXfade, fade ? "1" : "0");
    std::vector<float> sync(1000, -0.5f);
    sync[499] =
        0.0f;  // the crossing lies exactly at sample 500: the phase restarts one increment in
    for (std::size_t i = 500; i < 1000; ++i) sync[i] = 0.5f;
    bench.SetStreaming(Osc::kSync, sync);
    bench.Run(1000);
    const auto& y = bench.Output(Osc::kOut);
    for (std::size_t i = 0; i < 500; ++i) ASSERT_FLOAT_EQ(y[i], free[i]) << i;
    const float weights[] = {0.8f, 0.6f, 0.4f, 0.2f};
    for (std::size_t k = 0; k < 400; ++k) {
      const float fresh = free[101 + k];
      const float expected =
          fade && k < 4 ? (1 - weights[k]) * fresh + weights[k] * free[500 + k] : fresh;
      ASSERT_NEAR(y[500 + k], expected, 2e-4) << fade << " " << k;
    }
  }
}

TEST(Oscillator, WhiteNoiseIsTheLcgAndEachOscillatorHasItsOwn) {
  const std::vector<float> a = Render(0.5f, "5", 2000);
  const std::vector<float> b = Render(0.5f, "5", 2000);
  EXPECT_NE(a, b);
  for (const auto* x : {&a, &b}) {
    // The low 23 bits of an LCG modulo 2^32 follow the same LCG modulo 2^23.
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < x->size(); ++i) {
      ASSERT_GE((*x)[i], -0.5f);
      ASSERT_LT((*x)[i], 0.5f);
      const float f = (*x)[i] + 1.5f;
      std::uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      const std::uint32_t low = bits & 0x7FFFFF;
      if (i > 0) {
        ASSERT_EQ(low, (previous * 1664525u + 1013904223u) & 0x7FFFFF) << i;
      }
      previous = low;
    }
  }
}

TEST(OscWaveTablesThreadTest, InstancesOpeningTogetherReadOnlyFilledTables) {
  // Run alone (as CTest runs each test), the two instances race to build the tables.
  const float fs = 37123.0f;
  std::vector<float> first, second;
  std::thread other([&] { second = Render(0.8f, "1", 2000, fs); });
  first = Render(0.8f, "1", 2000, fs);
  other.join();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, Render(0.8f, "1", 2000, fs));
}

TEST(Oscillator, NonFiniteInputsGiveFiniteOutputOnEveryWaveform) {
  const float bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e30f, -1e30f};
  std::vector<float> wild;
  for (int i = 0; i < 400; ++i)
    wild.push_back(i % 7 == 0 ? bad[(i / 7) % 5] : 0.3f * std::sin(0.05f * i));
  for (const char* waveform : {"0", "1", "2", "3", "4", "5", "6"}) {
    ModuleBench bench(MakeModule(u"Oscillator"));
    bench.SetValueText(Osc::kWaveformPin, waveform);
    for (const std::int32_t pin :
         {Osc::kPitch, Osc::kPulseWidth, Osc::kSync, Osc::kPhaseMod, Osc::kPmDepth})
      bench.SetStreaming(pin, wild);
    bench.Run(400);
    for (const float v : bench.Output(Osc::kOut)) ASSERT_TRUE(std::isfinite(v)) << waveform;
  }
}

}  // namespace oscillator_test
}  // namespace
}  // namespace quillon::test
