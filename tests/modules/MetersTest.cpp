// "LED Indicator", "Peak Meter" and "Volt Meter" against signals of known level: what they send
// on their "patchValue" parameter pin, when, and when they sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "modules/control/ug_led.h"
#include "modules/signal/ug_volt_meter.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace meters_test {

// Index 1 has three names because it is a different pin on each type: the LED's threshold, the
// Peak Meter's response and the Volt Meter's mode. The level output is index 5 on all three.
constexpr std::int32_t kIn = 0, kThreshold = 1, kResponse = 1, kMode = 1, kRate = 2, kLevel = 5;
constexpr std::int64_t kInterval = 7350;  // 44100 / 6

using Sends = std::vector<std::pair<std::int64_t, float>>;

// Reduces the recorded sends to pairs of sample time and value, so that a test can compare a whole
// history at once.
Sends Sent(const ModuleBench& bench) {
  Sends sent;
  for (const SentValue& v : bench.Values(kLevel)) sent.emplace_back(v.time, v.AsFloat());
  return sent;
}

std::unique_ptr<ModuleBench> Bench(std::u16string_view id, float sampleRate = 44100.0f) {
  return std::make_unique<ModuleBench>(MakeModuleWithPlugs(id),
                                       ModuleBench::Options{.sampleRate = sampleRate});
}

TEST(LedIndicator, LightsAtTheHitDarkensAfterASilentIntervalThenSleeps) {
  auto led = Bench(u"LED Indicator");
  std::vector<float> in(10000, 0.0f);
  in[1000] = 0.4f;  // 4 V over the default threshold of 3.333 V
  led->SetStreaming(kIn, in);
  led->SetStatic(kIn, 0.0f, 10000);
  led->Run(30000);
  const Sends sent = Sent(*led);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (std::pair<std::int64_t, float>{0, 0.0f}));
  // On at once, within the stretch of the hit; the update closing that interval sends nothing.
  EXPECT_FLOAT_EQ(sent[1].second, 1000.0f);
  // The send is stamped within the processing stretch that holds the hit, so it may come up to 95
  // samples before sample 1000 but not after it.
  EXPECT_LE(sent[1].first, 1000);
  EXPECT_GT(sent[1].first, 1000 - 96);
  // The hit falls in the interval that closes at 7350, so that update leaves the LED lit. The next
  // interval, up to 14700, is silent and turns it off.
  EXPECT_EQ(sent[2], (std::pair<std::int64_t, float>{2 * kInterval, 0.0f}));
  // One interval after the input went static, the LED sleeps.
  EXPECT_TRUE(led->IsSleeping());
  EXPECT_LE(*led->SleepingSince(), 3 * kInterval + 96);
}

// The next float above 0.25 lights the LED while 0.25 itself does not, and -1 shows that the input
// is not rectified. The run of 5000 samples ends before the first update at 7350, so the last send
// is either the immediate lighting or the initial 0.
TEST(LedIndicator, OnlyAnInputStrictlyAboveTheThresholdLights) {
  struct Case {
    float input;
    bool lit;
  };
  for (const Case c :
       {Case{0.25f, false}, Case{std::nextafter(0.25f, 1.0f), true}, Case{-1.0f, false}}) {
    auto led = Bench(u"LED Indicator");
    led->SetStatic(kThreshold, 0.25f);
    led->SetStreaming(kIn, std::vector<float>(5000, c.input));
    led->Run(5000);
    const Sends sent = Sent(*led);
    EXPECT_EQ(sent.back().second, c.lit ? 1000.0f : 0.0f) << c.input;
  }
}

TEST(PeakMeter, DecibelDisplayShowsFiveVoltsAsTenThenFallsFiveAnUpdateToMinusTen) {
  auto meter = Bench(u"Peak Meter");
  meter->SetStatic(kIn, 0.5f);
  meter->SetStatic(kIn, 0.0f, 20000);
  meter->Run(80000);
  // The input change at 20000 starts a new interval, so the first fall comes at 27350 and not at
  // 22050, where the old rhythm would have put it. A reading that stays at 10 is not sent again.
  const std::int64_t restart = 20000 + kInterval;
  EXPECT_EQ(Sent(*meter), (Sends{{kInterval, 10.0f},
                                 {restart, 5.0f},
                                 {restart + kInterval, 0.0f},
                                 {restart + 2 * kInterval, -5.0f},
                                 {restart + 3 * kInterval, -10.0f}}));
  EXPECT_FALSE(meter->IsSleeping());  // the peak measurement keeps running
}

TEST(PeakMeter, DisplayLawInBothResponses) {
  struct Case {
    float peak;
    bool linear;
    float shown;
  };
  for (const Case c :
       {Case{0.5f, false, 1.0f}, Case{0.005f, false, 0.0f}, Case{0.00005f, false, -1.0f},
        Case{0.0f, false, -1.0f}, Case{0.05f, false, 0.5f}, Case{0.25f, true, 0.5f},
        Case{-0.1f, true, -0.2f}}) {
    EXPECT_NEAR(PeakMeterDisplay(c.peak, c.linear), c.shown, 1e-6f) << c.peak << " " << c.linear;
  }
}

TEST(PeakMeter, LinearResponseShowsTheSignedPeakNotTheMagnitude) {
  auto meter = Bench(u"Peak Meter");
  meter->SetValueText(kResponse, "1");
  std::vector<float> in(30000);
  // The greatest signed sample is -0.2, which doubles to -0.4 and is sent as -4. A peak by
  // magnitude would take 0.4 and send a reading of size 8.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = i % 2 ? -0.4f : -0.2f;
  meter->SetStreaming(kIn, in);
  meter->Run(30000);
  const Sends sent = Sent(*meter);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_FLOAT_EQ(sent[0].second, 0.0f);  // the first interval starts from an empty peak
  EXPECT_FLOAT_EQ(sent.back().second, -4.0f);
  for (const auto& s : sent) EXPECT_LE(s.second, 0.0f);

  auto steady = Bench(u"Peak Meter");
  steady->SetValueText(kResponse, "1");
  steady->SetStatic(kIn, 0.25f);
  steady->Run(20000);
  // 0.25 doubles to 0.5 and is sent as 5. The update at 14700 finds the same reading and sends
  // nothing.
  EXPECT_EQ(Sent(*steady), (Sends{{0, 0.0f}, {kInterval, 5.0f}}));
}

// A NaN kept as the running peak would lose every later comparison, so the reading of 10 shows
// that the 0.5 V signal level following it still gets through.
TEST(PeakMeter, ANanInputDoesNotFreezeTheDisplay) {
  auto meter = Bench(u"Peak Meter");
  meter->SetStatic(kIn, std::numeric_limits<float>::quiet_NaN());
  meter->SetStatic(kIn, 0.5f, 10000);
  meter->Run(40000);
  EXPECT_FLOAT_EQ(Sent(*meter).back().second, 10.0f);
}

// Volt meter at 1000 Hz: "Fast" ticks every 200 samples, and each interval holds three process
// calls of the 96-sample blocks (96 + 96 + 8 in some order), so a DC reading after k ticks is
// 5 (1 - 0.95^(3k)).
TEST(VoltMeter, DcReadingMovesFivePercentPerCallThenTheMeterSleeps) {
  auto meter = Bench(u"Volt Meter", 1000.0f);
  meter->SetValueText(kRate, "5");
  meter->SetStatic(kIn, 0.5f);
  meter->Run(60000);
  const Sends sent = Sent(*meter);
  ASSERT_GE(sent.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(sent[k].first, static_cast<std::int64_t>(200 * k));
    // After one tick the reading is 5 * (1 - 0.857375), about 0.713; the sends start at 0 because
    // nothing has been measured yet.
    EXPECT_NEAR(sent[k].second, 5.0 * (1.0 - std::pow(0.95, 3.0 * static_cast<double>(k))), 1e-4)
        << k;
  }
  EXPECT_NEAR(sent.back().second, 5.0f, 1e-5f);
  EXPECT_TRUE(meter->IsSleeping());
}

// The mean of the squares is 0.5 * 0.5 = 0.25, sent times ten as 2.5; no square root is taken.
TEST(VoltMeter, AcRmsReadsTheMeanSquareSoFiveVoltsReadTwoAndAHalf) {
  auto meter = Bench(u"Volt Meter");
  meter->SetValueText(kMode, "1");
  meter->SetStatic(kIn, 0.5f);
  meter->Run(200000);
  EXPECT_NEAR(Sent(*meter).back().second, 2.5f, 1e-4f);
  EXPECT_TRUE(meter->IsSleeping());
}

// A shorter call weights the old value by 1000 minus its length: with 96 samples, (904 * 1 + 96 *
// 0.25) / 1000 = 0.928. From 1000 samples on that weight would be zero or negative, so the old
// value, 7 here, is dropped.
TEST(VoltMeter, AnRmsCallOfAThousandSamplesOrMoreTakesItsOwnMeanSquare) {
  const std::vector<float> x(1009, 0.5f);
  EXPECT_FLOAT_EQ(VoltMeterRmsStep(7.0f, x.data(), 1009), 0.25f);
  EXPECT_FLOAT_EQ(VoltMeterRmsStep(1.0f, x.data(), 96), (904.0f + 96 * 0.25f) * 0.001f);
  EXPECT_FLOAT_EQ(VoltMeterDcStep(1.0f, x.data(), 10), (1.0f - 0.5f) * 0.95f + 0.5f);
}

TEST(VoltMeter, RegularAndFastReportTwiceAndFiveTimesASecond) {
  struct Case {
    const char* rate;
    std::int64_t interval;
  };
  // Rates of 0 and -3 must fall back to the Regular interval, 44100 / 2 samples, so that no zero
  // or negative interval arises.
  for (const Case c : {Case{"2", 22050}, Case{"5", 8820}, Case{"0", 22050}, Case{"-3", 22050}}) {
    auto meter = Bench(u"Volt Meter");
    meter->SetValueText(kRate, c.rate);
    std::vector<float> ramp(100000);
    // A rising input changes the reading at every tick; a steady one would settle, and unchanged
    // readings are not sent, which would leave gaps in the expected times.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) * 1e-6f;
    meter->SetStreaming(kIn, ramp);
    meter->Run(100000);
    const Sends sent = Sent(*meter);
    ASSERT_GE(sent.size(), 4u) << c.rate;
    for (std::size_t k = 0; k < sent.size(); ++k)
      EXPECT_EQ(sent[k].first, static_cast<std::int64_t>(k) * c.interval) << c.rate;
  }
}

// Each DC reading is built from the one before, so without the restart a single NaN would stay in
// the value for good. The run stops at 700, ahead of the tick at 800, which is why exactly three
// sends are expected.
TEST(VoltMeter, ANanReadingIsReportedOnceThenTheMeasurementRestartsFromZero) {
  auto meter = Bench(u"Volt Meter", 1000.0f);
  meter->SetValueText(kRate, "5");
  std::vector<float> in(2000, 0.5f);
  in[100] = std::numeric_limits<float>::quiet_NaN();
  meter->SetStreaming(kIn, in);
  meter->Run(700);
  const Sends sent = Sent(*meter);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], (std::pair<std::int64_t, float>{0, 0.0f}));
  EXPECT_EQ(sent[1].first, 200);
  // A NaN is unequal to itself, so this send cannot be compared as a pair like the first one.
  EXPECT_TRUE(std::isnan(sent[1].second));
  // 400: no report, the value restarts from 0; 600: three calls of 5 V since.
  EXPECT_EQ(sent[2].first, 600);
  EXPECT_NEAR(sent[2].second, 5.0 * (1.0 - std::pow(0.95, 3.0)), 1e-4);
}

}  // namespace meters_test
}  // namespace
}  // namespace quillon::test
