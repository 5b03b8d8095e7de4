#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/events/EventPool.h"
#include "modules/signal/FilterShared.h"
#include "modules/signal/StateVariableFilter.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace state_variable_filter_test {

enum Pin : std::int32_t {
  kSignal,
  kPitch,
  kResonance,
  kLowPass,
  kHighPass,
  kBandPass,
  kBandReject,
  kFreqScale
};
constexpr double kPi = std::numbers::pi;

double OctaveHz(double h) { return 440.0 * std::pow(2.0, 10.0 * h - 5.0); }

TEST(StateVariableFilter, ResonanceGivesDampingAndTheStabilityLimit) {
  std::vector<float> limit(kFilterTableSize);
  FillSvLimitTable(limit.data(), 44100);
  // ((i 0.000025 + 0.009) i + 7.8) 0.1 by hand at 0, 256 and 511.
  struct Case {
    float r, q, limit;
  };
  for (const Case& c :
       {Case{0.0f, 2.0f, 0.78f}, Case{-3.0f, 2.0f, 0.78f}, Case{0.5f, 1.0f, 1.17424f},
        Case{0.9992f, 0.0016f, 1.8927025f}, Case{7.0f, 0.0016f, 1.8927025f}}) {
    const SvDamping d = SvDampingFor(limit.data(), c.r);
    EXPECT_NEAR(d.q, c.q, 1e-6) << c.r;
    EXPECT_NEAR(d.limit, c.limit, 1e-5) << c.r;
  }
  std::vector<float> cutoff(kFilterTableSize);
  FillSvCutoffTable(cutoff.data(), 22050);
  // 10 V asks for 14080 Hz, above half of 22050: the table holds pi there, the limit wins.
  EXPECT_NEAR(cutoff[512], kPi, 1e-6);
  EXPECT_EQ(SvCutoffFromPitch(cutoff.data(), 1.0f, kVoltPerOctave, 22050, 0.78f), 0.78f);
  // Below 0 Hz (1 V per kHz) the coefficient is raised to 0.00001.
  EXPECT_EQ(SvCutoffFromPitch(cutoff.data(), -0.3f, kVoltPerKHz, 22050, 0.78f), 0.00001f);
}

// The step's transfer functions, z1 = z^-1:
//   D = (1 - z1)^2 + q f z1 (1 - z1) + f^2 z1
//   low-pass f^2 z1 / D, band-pass f (1 - z1) / D, high-pass (1 - z1)^2 / D, band-reject HP + LP.
struct SvResponse {
  std::complex<double> lowPass, highPass, bandPass, bandReject;
};
SvResponse Analytic(double f, double q, double hz, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / fs);
  const std::complex<double> d = (1.0 - z1) * (1.0 - z1) + q * f * z1 * (1.0 - z1) + f * f * z1;
  const std::complex<double> lp = f * f * z1 / d, hp = (1.0 - z1) * (1.0 - z1) / d;
  return {lp, hp, f * (1.0 - z1) / d, hp + lp};
}

TEST(StateVariableFilter, EachRenderedOutputMatchesItsTransferFunction) {
  for (const float fs : {44100.0f, 48000.0f, 96000.0f}) {
    // Table points (128, 256, 384), so f is 2 pi F / fs.
    for (const float h : {0.25f, 0.5f, 0.75f}) {
      for (const float r : {0.0f, 0.5f}) {
        ModuleBench bench(MakeModule(u"SV Filter"), {fs, 96});
        bench.SetStatic(kPitch, h);
        bench.SetStatic(kResonance, r);
        bench.SetStreaming(kSignal, Impulse(16384));
        bench.Run(16384);
        const double f = 2.0 * kPi * OctaveHz(h) / fs, q = 2.0 - 2.0 * r;
        for (const double hz : {OctaveHz(h) / 2, OctaveHz(h), 2 * OctaveHz(h)}) {
          const SvResponse a = Analytic(f, q, hz, fs);
          const std::pair<Pin, std::complex<double>> outputs[] = {{kLowPass, a.lowPass},
                                                                  {kHighPass, a.highPass},
                                                                  {kBandPass, a.bandPass},
                                                                  {kBandReject, a.bandReject}};
          for (const auto& [pin, expected] : outputs) {
            const std::complex<double> measured = Dtft(bench.Output(pin), hz, fs);
            // Float coefficients and state: within 1e-4 of the expected magnitude, relative to
            // the pass band (a notch's depth is not resolved below that).
            EXPECT_NEAR(std::abs(measured), std::abs(expected), 1e-4 * (1 + std::abs(expected)))
                << fs << " h " << h << " r " << r << " " << hz << " pin " << pin;
          }
        }
      }
    }
  }
}

TEST(StateVariableFilter, LowPassAtCutoffIsAboutOneOverQ) {
  for (const auto& [r, gain] : {std::pair{0.0f, 0.5}, {0.5f, 1.0}}) {
    ModuleBench bench(MakeModule(u"SV Filter"));
    bench.SetStatic(kResonance, r);
    bench.SetStreaming(kSignal, Impulse(8192));
    bench.Run(8192);
    EXPECT_NEAR(std::abs(Dtft(bench.Output(kLowPass), 440, 44100)), gain, 0.02 * gain) << r;
    EXPECT_NEAR(std::abs(Dtft(bench.Output(kBandPass), 440, 44100)), gain, 0.05 * gain) << r;
    EXPECT_LT(std::abs(Dtft(bench.Output(kBandReject), 440, 44100)), 0.05) << r;
  }
}

TEST(StateVariableFilter, StaticInputSettlesEveryOutputAndSleeps) {
  ModuleBench bench(MakeModule(u"SV Filter"));
  bench.SetStatic(kSignal, 0.4f);
  bench.Run(3 * 96);
  EXPECT_TRUE(bench.IsSleeping());
  for (const Pin pin : {kLowPass, kBandReject}) EXPECT_EQ(bench.Output(pin).back(), 0.4f) << pin;
  for (const Pin pin : {kHighPass, kBandPass}) EXPECT_EQ(bench.Output(pin).back(), 0.0f) << pin;
  for (const Pin pin : {kLowPass, kHighPass, kBandPass, kBandReject})
    EXPECT_EQ(bench.States(pin).back().state, kStateOneOff) << pin;
}

TEST(StateVariableFilter, WithOnlyLowPassWiredTheOtherBuffersAreLeftAlone) {
  ModuleBench bench(MakeModule(u"SV Filter"), {44100, 96, {kHighPass, kBandPass, kBandReject}});
  std::vector<float> noise(960);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = (i * 7919 % 200) / 100.0f - 1.0f;
  bench.SetStreaming(kSignal, noise);
  bench.Run(960);
  EXPECT_NE(bench.Output(kLowPass)[500], 0.0f);
  for (const Pin pin : {kHighPass, kBandPass, kBandReject}) {
    const float* untouched = bench.Module().Plug(pin)->GetSamplePtr();
    for (int i = 0; i < 96; ++i) ASSERT_EQ(untouched[i], 0.0f) << pin;
  }
}

// The settle check once read the "Low Pass" buffer, which the high-pass-only loop never writes,
// and cut a ringing high-pass to 0 at its first check.
TEST(StateVariableFilter, HighPassOnlyKeepsRingingUntilItsStateHasDecayed) {
  ModuleBench bench(MakeModule(u"SV Filter"), {44100, 96, {kLowPass, kBandPass, kBandReject}});
  bench.SetStatic(kResonance, 1.0f);  // q = 0.0016: the ring at 440 Hz lasts seconds
  bench.SetStreaming(kSignal, Impulse(100));
  bench.SetStatic(kSignal, 0.0f, 100);
  bench.Run(44100 + 960);  // past the first check, a second after the start
  EXPECT_FALSE(bench.IsSleeping());
  const auto& out = bench.Output(kHighPass);
  float lastPeak = 0;
  for (std::size_t i = out.size() - 96; i < out.size(); ++i)
    lastPeak = std::max(lastPeak, std::fabs(out[i]));
  EXPECT_GT(lastPeak, 1e-3f);
}

// With the event pool empty as the filter opens, its pin states wait on the pins until there is
// room: it filters as it would with room from the start, on real coefficients, and learns that
// its input streams.
TEST(StateVariableFilter, AnEmptyEventPoolAtOpenFiltersAsWithRoom) {
  std::vector<float> noise(4 * 960);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = (i * 7919 % 200) / 100.0f - 1.0f;
  const auto play = [&](bool emptyPool) {
    ModuleBench bench(MakeModule(u"SV Filter"));
    bench.SetStreaming(kSignal, noise);
    bench.Engine().Events().Reserve(20000);  // more than the graph asks for: starting adds none
    std::vector<TimedEvent*> held;
    while (emptyPool)
      if (TimedEvent* e = bench.Engine().Events().Make(0, kEventTimedCall))
        held.push_back(e);
      else
        break;
    bench.Run(960);
    for (TimedEvent* e : held) EventPool::Release(e);
    bench.Run(3 * 960);
    EXPECT_EQ(bench.Module().Plug(kSignal)->streamState, kStateStreaming) << emptyPool;
    return std::vector<std::vector<float>>{bench.Output(kLowPass), bench.Output(kHighPass)};
  };
  const auto withRoom = play(false);
  const auto empty = play(true);
  for (std::size_t o = 0; o < 2; ++o) {
    ASSERT_EQ(empty[o].size(), noise.size());
    for (std::size_t i = 0; i < noise.size(); ++i)
      ASSERT_NEAR(empty[o][i], withRoom[o][i], 1e-6f) << o << " " << i;
  }
}

}  // namespace state_variable_filter_test
}  // namespace
}  // namespace quillon::test
