/*
 * Checks the meter that turns an input signal into occasional float values, in several response
 * modes and at several update rates. Meter prepares a bench with both settings, the tests add an
 * input and run, and Sent or LastSent read back what was sent. Many expectations rest on the
 * update period in samples, which is 4396 at the default 10 Hz and 44100 samples per second, and
 * on an unchanged value not being sent again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kIn = 0, kResponse = 1, kRate = 2, kOut = 3;

std::unique_ptr<ModuleBench> Meter(const char* response, const char* rate = "10",
                                   float sampleRate = 44100.0f,
                                   std::u16string_view id = u"VoltsToFloat") {
  auto bench = std::make_unique<ModuleBench>(MakeModuleWithPlugs(id),
                                             ModuleBench::Options{.sampleRate = sampleRate});
  bench->SetValueText(kResponse, response);
  bench->SetValueText(kRate, rate);
  return bench;
}

std::vector<float> Sine(std::size_t n, float peak, double period) {
  std::vector<float> x(n);
  // The phase comes from the index each time and is not accumulated, so long runs do not drift.
  // The period is in samples, and a peak of 1.0 stands for 10 V.
  for (std::size_t i = 0; i < n; ++i)
    x[i] =
        peak * static_cast<float>(std::sin(2 * std::numbers::pi * static_cast<double>(i) / period));
  return x;
}

// (time, value) of every value sent.
std::vector<std::pair<std::int64_t, float>> Sent(const ModuleBench& bench) {
  std::vector<std::pair<std::int64_t, float>> sent;
  for (const SentValue& v : bench.Values(kOut)) sent.emplace_back(v.time, v.AsFloat());
  return sent;
}

float LastSent(const ModuleBench& bench) {
  const auto values = bench.Values(kOut);
  // NAN fails every EXPECT_NEAR, so a meter that sent nothing fails its test without back() being
  // called on an empty vector.
  return values.empty() ? NAN : values.back().AsFloat();
}

TEST(VoltsToFloat, RmsOfATenVoltSineSettlesAtItsRms) {
  auto bench = Meter("6");
  // Two seconds of signal give the reading time to settle near 10 / sqrt(2) = 7.071.
  bench->SetStreaming(kIn, Sine(88200, 1.0f, 100.0));
  bench->Run(88200);
  EXPECT_NEAR(LastSent(*bench), 10.0f / std::numbers::sqrt2_v<float>, 0.02f);
}

TEST(VoltsToFloat, PeakAndHeadRoomInDecibels) {
  auto peak = Meter("2");
  peak->SetStreaming(kIn, Sine(44100, 1.0f, 8.0));  // every 8th sample is the peak
  peak->Run(44100);
  EXPECT_NEAR(LastSent(*peak), 0.0f, 0.1f);

  auto headRoom = Meter("3");
  // A peak of 0.1 is 20 dB below the 10 V that read as 0 dB above; head room reports that distance
  // as a positive number.
  headRoom->SetStreaming(kIn, Sine(44100, 0.1f, 8.0));
  headRoom->Run(44100);
  EXPECT_NEAR(LastSent(*headRoom), 20.0f, 0.1f);
}

TEST(VoltsToFloat, SilenceGivesTheFloorOfEachScaleAndTheMeterSleeps) {
  struct Case {
    const char* response;
    float floor;
  };
  for (const Case& c :
       {Case{"0", -157.0f}, Case{"1", -157.0f}, Case{"2", -160.0f}, Case{"3", 160.0f}}) {
    auto bench = Meter(c.response);
    // More than four update periods pass (4 * 4396 = 17584), yet the floor may be sent only once,
    // at time 0.
    bench->Run(20000);
    EXPECT_EQ(Sent(*bench), (std::vector<std::pair<std::int64_t, float>>{{0, c.floor}}))
        << c.response;
    EXPECT_TRUE(bench->IsSleeping()) << c.response;
  }
}

TEST(VoltsToFloat, ClipDetectReportsEachPeriodOnItsOwn) {
  std::vector<float> in(10000, 0.0f);
  // The single clipped sample falls in the first period, so the update at 4396 reports it, without
  // its sign, and the one at 8792 is back to 0.
  in[1000] = -1.0f;  // 10 V
  auto bench = Meter("7");
  bench->SetStreaming(kIn, in);
  bench->Run(10000);
  EXPECT_EQ(Sent(*bench),
            (std::vector<std::pair<std::int64_t, float>>{{0, 0.0f}, {4396, 10.0f}, {8792, 0.0f}}));
}

TEST(VoltsToFloat, DcFastReportsTheSampleAtEachUpdateInVolts) {
  struct Case {
    const char* rate;
    float sampleRate;
    std::int64_t period;  // trunc(rate / (hz + 0.03))
  };
  // 44100 / 10.03 = 4396.8, 48000 / 40.03 = 1199.1 and 48000 / 1.03 = 46601.9, each cut down to a
  // whole number of samples.
  for (const Case& c :
       {Case{"10", 44100.0f, 4396}, Case{"40", 48000.0f, 1199}, Case{"1", 48000.0f, 46601}}) {
    std::vector<float> ramp(100000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) * 1e-5f;
    auto bench = Meter("4", c.rate, c.sampleRate);
    bench->SetStreaming(kIn, ramp);
    bench->Run(100000);
    const auto sent = Sent(*bench);
    // Even the slowest case sends three times within the run, at 0, 46601 and 93202. The assertion
    // keeps the loop from passing on too few values.
    ASSERT_GE(sent.size(), 3u) << c.rate;
    for (std::size_t k = 0; k < sent.size(); ++k) {
      EXPECT_EQ(sent[k].first, static_cast<std::int64_t>(k) * c.period) << c.rate;
      EXPECT_FLOAT_EQ(sent[k].second, ramp[static_cast<std::size_t>(sent[k].first)] * 10.0f);
    }
  }
}

TEST(VoltsToFloat, AStaticInputStopsTheUpdatesAndANewValueRestartsThemAPeriodLater) {
  auto bench = Meter("4");
  bench->SetStatic(kIn, 0.2f);
  bench->SetStatic(kIn, 0.3f, 10000);
  bench->Run(9000);
  EXPECT_TRUE(bench->IsSleeping());
  bench->Run(15000);
  // The period is counted from the change and not from the old update grid: 10000 + 4396 = 14396.
  EXPECT_EQ(Sent(*bench), (std::vector<std::pair<std::int64_t, float>>{{0, 2.0f}, {14396, 3.0f}}));
  EXPECT_TRUE(bench->IsSleeping());
}

TEST(VoltsToFloat, AnUpdateRateOutsideTheListNeitherHangsNorStopsTheMeter) {
  // By the period formula a rate of 0 would wait 1.47 million samples and a rate of -1 would give
  // a negative period, yet a value has to arrive within 300 samples.
  for (const char* rate : {"-1", "0", "-32768"}) {
    auto bench = Meter("4", rate);
    bench->SetStreaming(kIn, Sine(300, 0.5f, 50.0));
    bench->Run(300);
    EXPECT_FALSE(bench->Values(kOut).empty()) << rate;
  }
}

TEST(VoltsToFloat, OnlyTheFirstTypeCombinesVoices) {
  const auto combiner = MakeModule(u"VoltsToFloat");
  const auto perVoice = MakeModule(u"VoltsToFloat2");
  // The mask leaves the modules' other flags out of the comparison; in the second check it also
  // requires polyStop to be clear.
  EXPECT_EQ(combiner->Flags() & (DspFlag::noVoiceMutes | DspFlag::polyStop),
            DspFlag::noVoiceMutes | DspFlag::polyStop);
  EXPECT_EQ(perVoice->Flags() & (DspFlag::noVoiceMutes | DspFlag::polyStop), DspFlag::noVoiceMutes);
}

}  // namespace
}  // namespace quillon::test
