#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/module/EnvelopeShapes.h"
#include "engine/module/ModuleDescription.h"
#include "modules/signal/ug_8_stage.h"
#include "modules/signal/ug_envelope_ms.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace stage_envelopes_test {

using S = ug_8_stage;
using M = ug_envelope_ms;

// Samples of a full-scale ramp at `volts` on a rate pin: 2^(V - 6.6667) seconds.
double FullScale(double volts, double rate) {
  return std::exp2((volts * 1200.0 - 8000.0) / 1200.0) * rate;
}

// The first sample from `from` on that equals `value`.
std::int64_t FirstAt(const std::vector<float>& y, float value, std::int64_t from = 0) {
  for (auto i = static_cast<std::size_t>(from); i < y.size(); ++i)
    if (y[i] == value) return static_cast<std::int64_t>(i);
  return -1;
}

// The sample at which a ramp starting at `start` over `distance` (signal units) ends: its last
// sample, which is the target exactly. The length is truncated in single precision, so one
// sample either way.
void ExpectRampEnd(const std::vector<float>& y, float target, std::int64_t start, double samples) {
  const std::int64_t at = FirstAt(y, target, start);
  EXPECT_NEAR(static_cast<double>(at), static_cast<double>(start) + std::floor(samples) - 1, 1.0)
      << "ramp to " << target * 10 << " V from sample " << start;
}

class EightStageTimes : public testing::TestWithParam<float> {};

TEST_P(EightStageTimes, DefaultSegmentsTakeTheRateLawsTimesAndReleaseGoesOnFromTheSustain) {
  const float fs = GetParam();
  ModuleBench bench(MakeModule(u"8 Stage Env"), {.sampleRate = fs});
  constexpr std::int64_t kRelease = 30000;
  bench.SetStatic(S::kGate, 0.0f, kRelease);  // high from its default 1 V until then
  bench.Run(kRelease + 20000);
  const auto& y = bench.Output(S::kOut);
  // 0 -> 10 V at 2 V, 10 -> 6 V at 5 V, 6 -> 8 V at 6 V (the sustain segment, held), then on the
  // release 8 -> 2 V at 3 V and the end segment 2 -> 0 V at 6 V.
  const double n0 = 1.0 * FullScale(2, fs), n1 = 0.4 * FullScale(5, fs),
               n2 = 0.2 * FullScale(6, fs);
  EXPECT_GT(y[0], 0.0f);
  ExpectRampEnd(y, 1.0f, 0, n0);
  const std::int64_t s1 = FirstAt(y, 1.0f) + 1;
  ExpectRampEnd(y, 0.6f, s1, n1);
  const std::int64_t s2 = FirstAt(y, 0.6f, s1) + 1;
  ExpectRampEnd(y, 0.8f, s2, n2);
  EXPECT_EQ(y[kRelease - 1], 0.8f);
  EXPECT_LT(y[kRelease], 0.8f);  // the gate edge on its exact sample
  ExpectRampEnd(y, 0.2f, kRelease, 0.6 * FullScale(3, fs));
  const std::int64_t s4 = FirstAt(y, 0.2f, kRelease) + 1;
  ExpectRampEnd(y, 0.0f, s4, 0.2 * FullScale(6, fs));
  EXPECT_TRUE(bench.IsSleeping());
}

INSTANTIATE_TEST_SUITE_P(Rates, EightStageTimes, testing::Values(44100.0f, 48000.0f));

TEST(EightStageEnv, ListPinsChooseTheSustainAndEndSegments) {
  // End Seg 0: the first segment is already the end and falls to 0 ("Level 0" unused).
  {
    ModuleBench bench(MakeModule(u"8 Stage Env"));
    bench.SetValueText(S::kEndSeg, "0");
    bench.Run(2000);
    for (const float v : bench.Output(S::kOut)) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(bench.IsSleeping());
  }
  // Sus Seg None: every segment runs while the gate stays high, and the envelope sleeps at 0.
  {
    ModuleBench bench(MakeModule(u"8 Stage Env"));
    bench.SetValueText(S::kSusSeg, "10");
    bench.Run(60000);
    const auto& y = bench.Output(S::kOut);
    const std::int64_t at8 = FirstAt(y, 0.8f);
    ASSERT_GT(at8, 0);
    ExpectRampEnd(y, 0.2f, at8 + 1, 0.6 * FullScale(3, 44100));  // segment 3 after segment 2
    EXPECT_EQ(y.back(), 0.0f);
    EXPECT_TRUE(bench.IsSleeping());
  }
  // A release during segment 1, before the sustain segment 2: straight to the end segment.
  {
    ModuleBench bench(MakeModule(u"8 Stage Env"));
    bench.SetStatic(S::kGate, 0.0f, 3000);
    bench.Run(40000);
    const auto& y = bench.Output(S::kOut);
    const float reached = y[2999];
    EXPECT_LT(reached, 1.0f);
    EXPECT_GT(reached, 0.6f);
    ExpectRampEnd(y, 0.0f, 3000, reached * FullScale(6, 44100));  // at "Rate 4", not "Rate 3"
    EXPECT_TRUE(bench.IsSleeping());
  }
}

// A list as the envelope editor publishes it, handed to the module as its document would.
std::unique_ptr<ug_base> MultistageWith(const std::shared_ptr<EnvelopeShapeList>& shapes) {
  auto module = MakeModule(u"Multistage Env");
  ModuleDescription description;
  description.link = shapes;
  module->SetupFromDescription(description);
  return module;
}

void NotifyShapeChanged(ModuleBench& bench, std::int64_t time) {
  ug_base& m = bench.Module();
  m.AddEvent(m.Events().Make(time, UET_UI_NOTIFY, M::kNotifyShapeChanged, 0));
}

// Attack to 5 V at 50 V/s, decay to the 2.5 V sustain at 25 V/s, release to 0 at 20 V/s.
const std::vector<env_node> kAds = {
    {0.5f, 5.0f, kEnvNodePlain}, {0.25f, 2.5f, kEnvNodeSustain}, {0.0f, 2.0f, kEnvNodeEnd}};

class MultistageTimes : public testing::TestWithParam<float> {};

TEST_P(MultistageTimes, SegmentsLastTheirLevelChangeOverTheirRateAndSleepAtTheEnd) {
  const float fs = GetParam();
  auto shapes = std::make_shared<EnvelopeShapeList>();
  shapes->Publish(kAds);
  ModuleBench bench(MultistageWith(shapes), {.sampleRate = fs});
  constexpr std::int64_t kRelease = 20000;
  bench.SetStatic(M::kGate, 0.0f, kRelease);
  bench.Run(kRelease + 20000);
  const auto& y = bench.Output(M::kOut);
  EXPECT_GT(y[0], 0.0f);
  ExpectRampEnd(y, 0.5f, 0, 0.5 / (5.0 / fs));  // n = level change / (rate / fs)
  ExpectRampEnd(y, 0.25f, FirstAt(y, 0.5f) + 1, 0.25 / (2.5 / fs));
  EXPECT_EQ(y[kRelease - 1], 0.25f);
  EXPECT_LT(y[kRelease], 0.25f);  // the gate edge on its exact sample
  ExpectRampEnd(y, 0.0f, kRelease, 0.25 / (2.0 / fs));
  EXPECT_TRUE(bench.IsSleeping());
}

INSTANTIATE_TEST_SUITE_P(Rates, MultistageTimes, testing::Values(44100.0f, 96000.0f));

TEST(MultistageEnv, AListWithoutSustainNeverHoldsAndNoListHoldsZero) {
  auto shapes = std::make_shared<EnvelopeShapeList>();
  shapes->Publish(
      {{0.5f, 5.0f, kEnvNodePlain}, {0.25f, 2.5f, kEnvNodePlain}, {0.0f, 2.0f, kEnvNodeEnd}});
  ModuleBench bench(MultistageWith(shapes));
  bench.Run(20000);  // the gate stays high at its default
  EXPECT_EQ(bench.Output(M::kOut).back(), 0.0f);
  EXPECT_GT(FirstAt(bench.Output(M::kOut), 0.25f), 0);
  EXPECT_TRUE(bench.IsSleeping());

  ModuleBench none(MultistageWith(nullptr));
  none.Run(1000);
  for (const float v : none.Output(M::kOut)) ASSERT_EQ(v, 0.0f);
  EXPECT_TRUE(none.IsSleeping());
}

TEST(MultistageEnv, ANewSustainLevelGlidesAHeldNoteAndNewRatesWaitForTheNextSegment) {
  auto shapes = std::make_shared<EnvelopeShapeList>();
  shapes->Publish(kAds);
  ModuleBench bench(MultistageWith(shapes));
  bench.Run(10000);
  ASSERT_EQ(bench.Output(M::kOut).back(), 0.25f);
  ASSERT_TRUE(bench.IsSleeping());
  // Only the rates change: the held level stays.
  shapes->Publish(
      {{0.5f, 1.0f, kEnvNodePlain}, {0.25f, 1.0f, kEnvNodeSustain}, {0.0f, 0.1f, kEnvNodeEnd}});
  NotifyShapeChanged(bench, 10000);
  bench.Run(2000);
  EXPECT_EQ(bench.Output(M::kOut).back(), 0.25f);
  EXPECT_TRUE(bench.IsSleeping());
  // The sustain moves to 4 V at 1 V/s: a glide of 0.15 / (0.1 / 44100) samples from the notice.
  shapes->Publish(
      {{0.5f, 1.0f, kEnvNodePlain}, {0.4f, 0.1f, kEnvNodeSustain}, {0.0f, 0.1f, kEnvNodeEnd}});
  NotifyShapeChanged(bench, 12500);
  bench.Run(80000);
  const auto& y = bench.Output(M::kOut);
  EXPECT_EQ(y[12499], 0.25f);
  EXPECT_NEAR(y[12500] - y[12499], 0.1 / 44100, 1e-7);
  ExpectRampEnd(y, 0.4f, 12500, 0.15 / (0.1 / 44100));
  EXPECT_EQ(y.back(), 0.4f);
}

TEST(MultistageEnv, OverallLevelTakesEffectAtOnceAlsoWhileAsleep) {
  auto shapes = std::make_shared<EnvelopeShapeList>();
  shapes->Publish(kAds);
  ModuleBench bench(MultistageWith(shapes));
  bench.Run(10000);
  ASSERT_TRUE(bench.IsSleeping());
  bench.SetStatic(M::kOverall, 0.5f, 10003);
  bench.Run(1000);
  const auto& y = bench.Output(M::kOut);
  EXPECT_EQ(y[10002], 0.25f);
  EXPECT_EQ(y[10003], 0.125f);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(MultistageEnv, EachModuleHoldsOneUseOfTheListItReadUntilItReadsTheNext) {
  auto shapes = std::make_shared<EnvelopeShapeList>();
  shapes->Publish(kAds);
  {
    ModuleBench bench(MultistageWith(shapes), {.voices = 1});
    bench.Run(100);
    // Two newer lists: the first is no longer among the two newest, but the module still reads it.
    shapes->Publish(kAds);
    shapes->Publish(kAds);
    EXPECT_EQ(shapes->RecordCount(), 3u);
    NotifyShapeChanged(bench, 100);
    bench.Run(100);
    shapes->FreeUnused();
    EXPECT_EQ(shapes->RecordCount(), 2u);
    // Two more: the module's record stays beside the two newest until it reads the newest (a
    // list without an end node, which the editor's closing node ends).
    shapes->Publish(kAds);
    shapes->Publish({{0.5f, 5.0f, kEnvNodePlain}});
    EXPECT_EQ(shapes->RecordCount(), 3u);
    NotifyShapeChanged(bench, 200);
    bench.Run(10000);
    EXPECT_EQ(bench.Output(M::kOut).back(), 0.0f);  // up to 5 V, then the closing node's fall
    shapes->FreeUnused();
    EXPECT_EQ(shapes->RecordCount(), 2u);
  }
  shapes->FreeUnused();  // the module is gone: only the two newest stay
  EXPECT_EQ(shapes->RecordCount(), 2u);
}

// 128 voices and 32 in reserve, each a copy of the module reading the same editor's lists: every
// voice glides to a new sustain level, and once all have read the new list the old ones go.
TEST(MultistageEnv, EveryOneOf160VoicesTakesTheNewListAndGivesBackTheOld) {
  constexpr std::int32_t kVoices = 160;
  auto shapes = std::make_shared<EnvelopeShapeList>();
  shapes->Publish(kAds);
  ModuleBench bench(MultistageWith(shapes), {.voices = kVoices});
  ModuleDescription description;
  description.link = shapes;
  for (std::int32_t v = 1; v < kVoices; ++v) bench.Voice(v).SetupFromDescription(description);
  bench.Run(10000);
  for (int n = 0; n < 3; ++n)
    shapes->Publish(
        {{0.5f, 5.0f, kEnvNodePlain}, {0.4f, 5.0f, kEnvNodeSustain}, {0.0f, 2.0f, kEnvNodeEnd}});
  EXPECT_EQ(shapes->RecordCount(), 3u);  // the voices' list stays
  for (std::int32_t v = 0; v < kVoices; ++v) {
    ug_base& m = bench.Voice(v);
    m.AddEvent(m.Events().Make(10000, UET_UI_NOTIFY, M::kNotifyShapeChanged, 0));
  }
  bench.Run(2000);
  shapes->FreeUnused();
  EXPECT_EQ(shapes->RecordCount(), 2u);
  EXPECT_EQ(bench.Output(M::kOut).back(), 0.4f);
  for (std::int32_t v = 0; v < kVoices; ++v)
    EXPECT_TRUE(bench.Voice(v).IsSleeping()) << "voice " << v;
}

}  // namespace stage_envelopes_test
}  // namespace
}  // namespace quillon::test
