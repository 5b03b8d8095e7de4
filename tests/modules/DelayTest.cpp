#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "modules/signal/ug_delay.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace delay_test {

constexpr std::int32_t kIn = 0, kModulation = 1, kOut = 2, kTime = 3, kInterpolate = 4,
                       kFeedback = 5;
// 1280 Hz and the default 0.1 s of these tests give a line of L = 128 samples, so modulation
// voltages that are binary fractions give exact read offsets.
constexpr float kRate = 1280.0f;
constexpr int kL = 128;

// x[n] = n + 1: every sample tells where it came from.
std::vector<float> Ramp(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(i + 1);
  return x;
}

float At(const std::vector<float>& x, long n) {
  return n < 0 ? 0.0f : x[static_cast<std::size_t>(n)];
}

ModuleBench::Options Rate(float fs) { return {.sampleRate = fs}; }

TEST(Delay, LineLengthIsTheDelayTimeInSamplesBetweenOneAndTenSeconds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float seconds;
    std::int32_t length;
  };
  for (const Case& c :
       {Case{0.25f, 11025}, Case{10.0f, 441000}, Case{20.0f, 441000}, Case{0.0f, 1}, Case{-3.0f, 1},
        Case{nan, 1}, Case{inf, 441000}, Case{1e30f, 441000}, Case{-inf, 1}})
    EXPECT_EQ(ug_delay::LineLength(c.seconds, 44100.0f), c.length) << c.seconds;
}

// The read offset v = (C - m) L: delay L + 1 - trunc(v) for 2 <= v <= L, 1 above L, none below
// 2 (v is exact for these voltages). Checked over three line lengths, so every write position.
TEST(Delay, ModulationSetsTheDelayInWholeSamples) {
  struct Case {
    std::u16string id;
    float modulation;  // volts / 10
    long delay;
  };
  const std::vector<Case> cases = {
      {u"Delay", -0.5f, 1},          {u"Delay", 0.0f, kL + 1 - kL / 2},
      {u"Delay", 0.25f, kL - 31},    {u"Delay", -1.0f, 1},
      {u"Delay", 0.5f, 0},           {u"Delay", 0.49609375f, 0},  // v = 0.5
      {u"Delay", 0.48828125f, 0},                                 // v = 1.5
      {u"Delay", 0.484375f, kL - 1},                              // v = 2
      {u"Delay2", 0.0f, 1},          {u"Delay2", 0.5f, kL + 1 - kL / 2},
      {u"Delay2", 1.0f, 0},          {u"Delay2", 2.0f, 0}};
  const auto x = Ramp(3 * kL + 50);
  for (const Case& c : cases) {
    ModuleBench bench(MakeModule(c.id), Rate(kRate));
    bench.SetValueText(kTime, "0.1");
    bench.SetStreaming(kIn, x);
    bench.SetStatic(kModulation, c.modulation);
    bench.Run(static_cast<std::int64_t>(x.size()));
    const auto& y = bench.Output(kOut);
    for (long n = 0; n < static_cast<long>(x.size()); ++n)
      ASSERT_EQ(y[static_cast<std::size_t>(n)], At(x, n - c.delay))
          << std::string(c.id.begin(), c.id.end()) << " m " << c.modulation << " sample " << n;
  }
}

// With interpolation the delay is L + 1 - v: the blend of the samples trunc(v) and trunc(v) - 1
// places away.
TEST(Delay, InterpolationBlendsNeighbouringSamplesByTheFraction) {
  struct Case {
    float modulation;
    long delay;  // the older of the two samples
    float fraction;
  };
  // v = 37.5, 100.25, 1.5 (the sample just written and the one L - 1 back).
  for (const Case& c : {Case{0.20703125f, kL + 1 - 37, 0.5f},
                        Case{-0.283203125f, kL + 1 - 100, 0.25f}, Case{0.48828125f, 0, 0.5f}}) {
    const auto x = Ramp(3 * kL + 50);
    ModuleBench bench(MakeModule(u"Delay"), Rate(kRate));
    bench.SetValueText(kTime, "0.1");
    bench.SetValueText(kInterpolate, "1");
    bench.SetStreaming(kIn, x);
    bench.SetStatic(kModulation, c.modulation);
    bench.Run(static_cast<std::int64_t>(x.size()));
    const long newer = c.delay == 0 ? kL - 1 : c.delay - 1;
    for (long n = kL; n < static_cast<long>(x.size()); ++n) {
      const float older = At(x, n - c.delay), recent = At(x, n - newer);
      // For v below 2 the "older" is the sample just written, blended towards L - 1 back.
      const float want = older + (recent - older) * c.fraction;
      ASSERT_EQ(bench.Output(kOut)[static_cast<std::size_t>(n)], want)
          << "m " << c.modulation << " sample " << n;
    }
  }
}

TEST(Delay, StreamingModulationMovesTheReadSampleBySample) {
  const std::vector<float> m = {-0.5f, 0.0f, 0.25f, -0.5f};  // delays 1, 65, 97, 1
  const auto x = Ramp(400);
  std::vector<float> modulation(400);
  for (std::size_t i = 0; i < modulation.size(); ++i) modulation[i] = m[i % 4];
  ModuleBench bench(MakeModule(u"Delay"), Rate(kRate));
  bench.SetValueText(kTime, "0.1");
  bench.SetStreaming(kIn, x);
  bench.SetStreaming(kModulation, modulation);
  bench.Run(400);
  const long delays[] = {1, 65, 97, 1};
  for (long n = 0; n < 400; ++n)
    ASSERT_EQ(bench.Output(kOut)[static_cast<std::size_t>(n)], At(x, n - delays[n % 4])) << n;
}

TEST(Delay, TheLongestLineDelaysTenSeconds) {
  // 20 s asks for more than the 10 s the line holds: L = 40000 at 4000 Hz. v = 2.5: L - 1.
  constexpr long kLong = 40000;
  ModuleBench bench(MakeModule(u"Delay2"), Rate(4000.0f));
  bench.SetValueText(kTime, "20");
  bench.SetStatic(kModulation, 1.0f - 2.5f / kLong);
  bench.SetStreaming(kIn, Impulse(10, 1.0f), 7);
  bench.Run(kLong + 200);
  const auto& y = bench.Output(kOut);
  for (long n = 0; n < kLong + 200; ++n)
    ASSERT_EQ(y[static_cast<std::size_t>(n)], n == 7 + kLong - 1 ? 1.0f : 0.0f) << n;
}

TEST(Delay, ANewDelayTimeRestartsASilentLineOfTheNewLength) {
  const auto x = Ramp(700);
  ModuleBench bench(MakeModule(u"Delay"), Rate(kRate));
  bench.SetValueText(kTime, "0.1");
  bench.SetStreaming(kIn, x);
  bench.SetStatic(kModulation, 0.0f);
  bench.SetValueText(kTime, "0.05", 300);  // L = 64: delay 33
  bench.Run(700);
  const auto& y = bench.Output(kOut);
  for (long n = 0; n < 700; ++n) {
    const float want = n < 300 ? At(x, n - 65) : (n - 33 < 300 ? 0.0f : At(x, n - 33));
    ASSERT_EQ(y[static_cast<std::size_t>(n)], want) << n;
  }
}

TEST(Delay, FeedbackHalvesEachEchoOrRepeatsWithoutDecayAndKeepsTheModuleAwake) {
  // An impulse at 0 with delay D comes back every D + 1 samples: y[n] = x[n - D] + f y[n - D - 1].
  constexpr long kD = 65, kLength = 6 * (kD + 1);
  for (const float f : {0.5f, 1.0f}) {
    ModuleBench bench(MakeModule(u"Delay"), Rate(kRate));
    bench.SetValueText(kTime, "0.1");
    bench.SetStatic(kModulation, 0.0f);
    bench.SetStatic(kFeedback, f);
    bench.SetStreaming(kIn, {1.0f, 0.0f});
    bench.SetStatic(kIn, 0.0f, 2);
    bench.Run(kLength);
    const auto& y = bench.Output(kOut);
    float echo = 1.0f;
    for (long n = 0; n < kLength; ++n) {
      const bool isEcho = n >= kD && (n - kD) % (kD + 1) == 0;
      ASSERT_EQ(y[static_cast<std::size_t>(n)], isEcho ? echo : 0.0f) << "f " << f << " " << n;
      if (isEcho) echo *= f;
    }
    if (f == 1.0f) {
      EXPECT_FALSE(bench.IsSleeping());
    }
  }
}

TEST(Delay, AStaticInputSleepsOnceTheOutputHasBeenSilentForTheLine) {
  ModuleBench bench(MakeModule(u"Delay"), Rate(kRate));
  bench.SetValueText(kTime, "0.1");
  bench.SetStatic(kModulation, 0.0f);
  bench.SetStreaming(kIn, {1.0f, 0.0f});
  bench.SetStatic(kIn, 0.0f, 2);
  bench.Run(1000);
  const auto& y = bench.Output(kOut);
  EXPECT_EQ(y[65], 1.0f);
  for (std::size_t n = 66; n < y.size(); ++n) ASSERT_EQ(y[n], 0.0f) << n;
  ASSERT_TRUE(bench.IsSleeping());
  const StateAnnouncement last = bench.States(kOut).back();
  EXPECT_EQ(last.state, 1);
  // The silence counts from the call after the echo, for L samples, to the end of a call.
  EXPECT_GE(last.time, 66 + kL);
  EXPECT_LE(last.time, 66 + kL + 96);
}

TEST(Delay, NonFiniteOrOutOfRangeSettingsKeepTheOutputFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const char* time : {"nan", "-5", "1e30", "0"})
    for (const float m : {nan, 50.0f, -50.0f}) {
      ModuleBench bench(MakeModule(u"Delay"), Rate(kRate));
      bench.SetValueText(kTime, time);
      bench.SetValueText(kInterpolate, "1");
      bench.SetStreaming(kIn, Ramp(300));
      bench.SetStreaming(kModulation, {m, 0.0f, 0.3f});
      bench.Run(300);
      for (const float y : bench.Output(kOut)) ASSERT_TRUE(std::isfinite(y)) << time << " " << m;
    }
}

// A structure's largest polyphony: 128 voices and 32 reserve, each with a line of its own.
TEST(Delay, OneHundredAndSixtyVoicesEachDelayAlikeAndAllSleep) {
  constexpr std::int32_t kVoices = 160;
  ModuleBench bench(MakeModule(u"Delay"), {.voices = kVoices});
  bench.SetStatic(kModulation, 0.0f);  // half the default 0.25 s line
  bench.SetStreaming(kIn, Ramp(11025));
  bench.Run(11025);
  const float* first = bench.Voice(0).Plug(kOut)->GetSamplePtr();
  EXPECT_NE(first[95], 0.0f);
  for (std::int32_t v = 1; v < kVoices; ++v) {
    const float* other = bench.Voice(v).Plug(kOut)->GetSamplePtr();
    ASSERT_TRUE(std::equal(first, first + 96, other)) << "voice " << v;
  }
  bench.SetStatic(kIn, 0.0f, bench.Clock());
  bench.Run(3 * 11025);
  for (std::int32_t v = 0; v < kVoices; ++v)
    ASSERT_TRUE(bench.Voice(v).IsSleeping()) << "voice " << v;
}

}  // namespace delay_test
}  // namespace
}  // namespace quillon::test
