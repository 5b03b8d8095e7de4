/*
 * Checks the samples, the stream state announcements and the sleeping of SmoothedOutput by running
 * it inside Glide, a small module on a bench. Text set on a pin arrives at a chosen sample, Glide
 * turns a change of Target into SetValueRamped, and Process then writes the output block by block.
 * The tests read the recorded output back through Slice and the announcements through
 * StatesAfterStart. Ramp is read at the moment Target changes, so the tests send Ramp first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/module/SmoothedOutput.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {

// "Out" follows "Target" with a ramp of "Ramp" samples; sleeps when the output lets it.
class Glide : public ug_base {
 public:
  explicit Glide(std::int32_t mode) : out_(mode, 0) { SetProcessFunction(&Glide::Render); }

  // The order of these calls fixes the pin indexes: Target is 0, Ramp is 1 and Out is 2. Plug(2)
  // in Open, the index test in OnPlugStateChange and kOut rely on it.
  void ListInterface(PinList& pins) override {
    pins.FloatIn(u"Target", &target_).Default(u"0");
    pins.IntIn(u"Ramp", &ramp_).Default(u"0");
    pins.AudioOut(u"Out", &samples_);
  }
  std::int32_t Open() override {
    ug_base::Open();
    out_.Open(Plug(2));
    return 0;
  }
  // A change of Ramp alone starts nothing; the new length waits in ramp_ for the next change of
  // Target.
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) override {
    if (plug->index == 0) out_.SetValueRamped(time, target_, ramp_);
  }
  void Render(std::int32_t offset, std::int32_t count) {
    // Goes in true and comes back false while the output still has something to write; sleeping in
    // the middle of a ramp would freeze the output there.
    bool canSleep = true;
    out_.Process(offset, count, canSleep);
    if (canSleep) Sleep();
  }

 private:
  SmoothedOutput out_;
  float target_ = 0;
  std::int32_t ramp_ = 0;
  float* samples_ = nullptr;
};

constexpr std::int32_t kOut = 2;

// Announcements at time 0 belong to the start of the module and are dropped, so that the tests
// compare just what their own pin changes caused.
std::vector<StateAnnouncement> StatesAfterStart(const ModuleBench& bench) {
  auto states = bench.States(kOut);
  std::erase_if(states, [](const StateAnnouncement& s) { return s.time == 0; });
  return states;
}

// from + n must stay within the samples already run, because the iterators are not checked.
std::vector<float> Slice(const ModuleBench& bench, std::size_t from, std::size_t n) {
  const auto& out = bench.Output(kOut);
  return {out.begin() + static_cast<std::ptrdiff_t>(from),
          out.begin() + static_cast<std::ptrdiff_t>(from + n)};
}

TEST(SmoothedOutput, AJumpWritesTheValueFromItsSampleOnAndSendsOnlyAOneOff) {
  // Ramp keeps its default of 0, so the mode makes no difference: sample 199 is still 0 and sample
  // 200 is 0.5.
  for (const std::int32_t mode : {0, 1, 2}) {
    ModuleBench bench(std::make_unique<Glide>(mode));
    bench.SetValueText(0, "0.5", 200);
    bench.Run(400);
    EXPECT_EQ(Slice(bench, 198, 4), (std::vector<float>{0, 0, 0.5f, 0.5f})) << mode;
    EXPECT_EQ(bench.Output(kOut).back(), 0.5f);
    EXPECT_EQ(StatesAfterStart(bench), (std::vector<StateAnnouncement>{{200, 1}})) << mode;
  }
}

TEST(SmoothedOutput, AnUnknownModeRampsNothing) {
  ModuleBench bench(std::make_unique<Glide>(7));
  bench.SetValueText(1, "5", 100);
  bench.SetValueText(0, "0.5", 200);
  bench.Run(400);
  EXPECT_EQ(bench.Output(kOut).back(), 0.0f);
  EXPECT_TRUE(StatesAfterStart(bench).empty());
}

TEST(SmoothedOutput, ALinearRampOfFourSamplesWritesQuartersStreamingThenOneOffAtTheFourth) {
  ModuleBench bench(std::make_unique<Glide>(SmoothedOutput::kLinear));
  bench.SetValueText(1, "4", 300);
  bench.SetValueText(0, "1", 300);
  bench.Run(400);
  // The first step of 1 / 4 is written at sample 300 itself, which puts the fourth step on 303 and
  // not on 304.
  EXPECT_EQ(Slice(bench, 299, 6), (std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
  EXPECT_EQ(StatesAfterStart(bench), (std::vector<StateAnnouncement>{{300, 2}, {303, 1}}));
}

TEST(SmoothedOutput, ACubicRampFollowsTheSmoothstepCurveAndEndsExactlyOnTheTarget) {
  constexpr std::int32_t m = 8;
  constexpr float from = 0.2f, to = -0.6f;
  ModuleBench bench(std::make_unique<Glide>(SmoothedOutput::kCubic));
  bench.SetValueText(0, "0.2", 100);  // a jump first
  bench.SetValueText(1, "8", 300);
  bench.SetValueText(0, "-0.6", 300);
  bench.Run(400);
  const auto got = Slice(bench, 300, m + 2);
  for (std::int32_t s = 1; s <= m; ++s) {
    const double x = static_cast<double>(s) / m;
    // For s = 1, x is 0.125 and the curve gives 0.046875 - 0.003906 = 0.042969; times -0.8 and
    // added to 0.2 that is 0.165625.
    EXPECT_NEAR(got[static_cast<std::size_t>(s - 1)],
                from + (to - from) * (3 * x * x - 2 * x * x * x), 1e-6)
        << s;
  }
  EXPECT_EQ(got[m - 1], to);
  EXPECT_EQ(got[m], to);
  // Flat at both ends: the first and the last step are equal and far smaller than the middle one.
  const float firstStep = got[0] - from, lastStep = got[m - 1] - got[m - 2];
  EXPECT_NEAR(firstStep, lastStep, 1e-6);
  // As fractions of the whole way, the first step is about 0.043 and the middle one 0.184, a
  // quarter of which is 0.046: the factor 4 just fits a ramp of 8 samples.
  EXPECT_LT(std::abs(firstStep), std::abs(got[4] - got[3]) / 4);
  EXPECT_EQ(StatesAfterStart(bench),
            (std::vector<StateAnnouncement>{{100, 1}, {300, 2}, {300 + m - 1, 1}}));
}

TEST(SmoothedOutput, ANewTargetDuringARampRestartsFromTheValueReached) {
  ModuleBench bench(std::make_unique<Glide>(SmoothedOutput::kLinear));
  bench.SetValueText(1, "8", 300);
  bench.SetValueText(0, "1", 300);
  bench.SetValueText(1, "4", 302);
  bench.SetValueText(0, "0", 302);
  bench.Run(400);
  // 0.125, 0.25, then from the next value of the first ramp (0.375) to 0 in steps of 0.09375.
  EXPECT_EQ(Slice(bench, 300, 7),
            (std::vector<float>{0.125f, 0.25f, 0.28125f, 0.1875f, 0.09375f, 0.0f, 0.0f}));
}

TEST(SmoothedOutput, SettlingWritesOneBlockOfTheConstantThenSleepsAndTheSameTargetStaysQuiet) {
  ModuleBench bench(std::make_unique<Glide>(SmoothedOutput::kLinear));
  bench.SetValueText(1, "4", 300);
  bench.SetValueText(0, "1", 300);
  bench.Run(700);
  // Reached at 303 inside the block [288, 384); the next block [384, 480) is the constant block,
  // and in [480, 576) the module sleeps.
  EXPECT_EQ(bench.SleepingSince(), 576);
  const auto& out = bench.Output(kOut);
  EXPECT_TRUE(std::all_of(out.begin() + 303, out.end(), [](float v) { return v == 1.0f; }));

  bench.SetValueText(0, "1", 700);
  bench.Run(300);
  EXPECT_EQ(StatesAfterStart(bench), (std::vector<StateAnnouncement>{{300, 2}, {303, 1}}));
  EXPECT_TRUE(bench.IsSleeping());
}

}  // namespace
}  // namespace quillon::test
