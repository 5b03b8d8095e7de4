// "1 KHz Tone", "random" and the process's random source behind it; "Scope" (no processing)
// shows in its pin table and in the whole projects of tests/plugin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

#include "engine/module/PinDatatype.h"
#include "modules/signal/ug_random.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/modules/PinTables.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace signal_sources_test {

constexpr std::int32_t kToneOut = 0, kTrigger = 0, kRandomOut = 1;
constexpr float kStep = 0.00003051851f;  // 1 / 32767

TEST(SignalSources, PinTables) {
  constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, B = kDtBool;
  ExpectPinTable({u"1 KHz Tone", 0x1100, {{u"Signal Out", O, A, u"0", u"", 0, u"Output Signal"}}});
  ExpectPinTable(
      {u"random", 0x1100, {{u"Trigger in", I, B, u"1", u"", 0x1}, {u"Output", O, A, u"", u"", 0}}});
  ExpectPinTable({u"Scope",
                  0x1180,
                  {{u"Signal A", I, A, u"0", u"", 0x200}, {u"Signal B", I, A, u"0", u"", 0x200}}});
}

// The phase advances before the first sample; 1000 Hz is a period of 44.1 samples at 44100 Hz
// and 48 at 48000 Hz.
TEST(TestTone, IsAFiveVoltKilohertzSineFromItsFirstStep) {
  for (const float rate : {44100.0f, 48000.0f}) {
    ModuleBench bench(MakeModule(u"1 KHz Tone"), {.sampleRate = rate});
    bench.Run(static_cast<std::int64_t>(rate) + 1000);
    const std::vector<float>& y = bench.Output(kToneOut);
    const double step = static_cast<double>(6283.1855f / rate);
    for (int n = 0; n < 3; ++n)
      EXPECT_FLOAT_EQ(y[static_cast<std::size_t>(n)], 0.5 * std::sin((n + 1) * step)) << rate;
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1000; i < y.size(); ++i) {
      if (y[i - 1] <= 0 && y[i] > 0) {
        const double t = (i - 1) + y[i - 1] / (y[i - 1] - y[i]);
        if (first < 0) first = t;
        last = t;
        ++crossings;
      }
    }
    EXPECT_NEAR((last - first) / (crossings - 1), rate / 1000.0, 1e-4) << rate;
    const float peak = *std::max_element(y.begin(), y.end());
    EXPECT_LE(peak, 0.5f);
    EXPECT_GT(peak, 0.4999f);
    EXPECT_EQ(bench.States(kToneOut).front().state, kStateStreaming);
    EXPECT_FALSE(bench.IsSleeping());
  }
}

// The output holds k / 32767 for an integer k from 0 to 32767.
void ExpectRandomValue(float v) {
  EXPECT_GE(v, 0.0f);
  EXPECT_LE(v, 1.0f);
  const float k = std::round(v / kStep);
  EXPECT_EQ(v, k * kStep) << v;
}

// A fresh module takes a value at once (its trigger defaults to true); every true trigger takes
// another at its own sample, a false one changes nothing; settled, the module sleeps.
TEST(Random, EachTrueTriggerTakesANewValueAndTheModuleSleepsBetween) {
  ModuleBench bench(MakeModule(u"random"));
  const std::vector<std::int64_t> trues = {300, 600, 900, 1200, 1500};
  for (const std::int64_t t : trues) bench.SetValueText(kTrigger, "1", t);
  bench.SetValueText(kTrigger, "0", 1800);
  bench.Run(2000);
  const std::vector<float>& y = bench.Output(kRandomOut);
  std::vector<float> values = {y[0]};
  std::int64_t from = 0;
  for (const std::int64_t to : {300, 600, 900, 1200, 1500, 2000}) {
    for (std::int64_t n = from; n < to; ++n)
      ASSERT_EQ(y[static_cast<std::size_t>(n)], y[static_cast<std::size_t>(from)]) << n;
    ExpectRandomValue(y[static_cast<std::size_t>(from)]);
    if (from > 0) values.push_back(y[static_cast<std::size_t>(from)]);
    from = to;
  }
  EXPECT_GE(std::set<float>(values.begin(), values.end()).size(), 5u);  // six draws from 32768
  // One one-off a value, at its trigger's sample; none for the false trigger.
  std::vector<StateAnnouncement> expected = {{0, kStateOneOff}};
  for (const std::int64_t t : trues) expected.push_back({t, kStateOneOff});
  EXPECT_EQ(bench.States(kRandomOut), expected);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Random, AFalseTriggerFromTheStartLeavesTheOutputAtZero) {
  ModuleBench bench(MakeModule(u"random"), {.fixedInputs = {{kTrigger, "0"}}});
  bench.Run(500);
  const std::vector<float>& y = bench.Output(kRandomOut);
  EXPECT_EQ(y, std::vector<float>(500, 0.0f));
  EXPECT_TRUE(bench.IsSleeping());
}

// 2^20 draws in 256 classes: a chi-square above 400 (255 degrees of freedom) has odds below 1e-8
// for a uniform source; each of the 15 bits is set half the time.
TEST(RandomSource, DrawsAreUniformFrom0To32767) {
  constexpr int kDraws = 1 << 20;
  std::vector<int> classes(256), bits(15);
  for (int i = 0; i < kDraws; ++i) {
    const std::int32_t r = NextRandom15();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    ++classes[static_cast<std::size_t>(r >> 7)];
    for (int b = 0; b < 15; ++b) bits[static_cast<std::size_t>(b)] += (r >> b) & 1;
  }
  double chi = 0;
  const double expected = kDraws / 256.0;
  for (const int c : classes) chi += (c - expected) * (c - expected) / expected;
  EXPECT_LT(chi, 400.0);
  for (int b = 0; b < 15; ++b)
    EXPECT_NEAR(bits[static_cast<std::size_t>(b)] / double(kDraws), 0.5, 0.005) << b;
}

// Audio threads of several plug-in instances draw at once: no race (TSan), every draw in range.
TEST(RandomSourceThreadTest, ThreadsDrawTogether) {
  std::vector<std::thread> threads;
  std::vector<std::vector<std::int32_t>> drawn(4);
  for (auto& d : drawn)
    threads.emplace_back([&d] {
      for (int i = 0; i < 50000; ++i) d.push_back(NextRandom15());
    });
  for (auto& t : threads) t.join();
  for (const auto& d : drawn) {
    EXPECT_EQ(d.size(), 50000u);
    EXPECT_TRUE(
        std::all_of(d.begin(), d.end(), [](std::int32_t r) { return r >= 0 && r <= 32767; }));
  }
  EXPECT_NE(drawn[0], drawn[1]);  // each thread its own draws
}

}  // namespace signal_sources_test
}  // namespace
}  // namespace quillon::test
