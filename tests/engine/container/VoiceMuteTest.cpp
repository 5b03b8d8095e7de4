// The engine's "QN Voice Mute": in mode 1 a Voice/Active of 0 or less fades the signal out over
// 2 ms (88 samples at 44100 Hz, a straight line from the gain of 1), then gives a static 0 and
// sleeps; an Active above 0 lets the signal through again at once. In mode 0 it always passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/container/ug_voice_mute.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kIn = 0, kActive = 1, kOut = 2, kMode = 3;
constexpr std::int64_t kCut = 200, kOpen = 1000;
constexpr std::int64_t kFade = 88;

std::vector<float> RampOf(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = 0.25f + 0.0001f * static_cast<float>(i);
  return x;
}

struct Played {
  std::vector<float> in, out;
  std::vector<StateAnnouncement> states;
  bool sleepsWhileCut = false;
};

Played Play(std::int32_t mode) {
  ModuleBench bench(std::make_unique<ug_voice_mute>());
  Played p;
  p.in = RampOf(1500);
  bench.SetStreaming(kIn, p.in);
  bench.SetValueText(kMode, std::to_string(mode));
  bench.SetValueText(kActive, "1");
  bench.SetValueText(kActive, "0", kCut);
  bench.SetValueText(kActive, "1", kOpen);
  bench.Run(kOpen - 100);
  p.sleepsWhileCut = bench.IsSleeping();
  bench.Run(1500 - (kOpen - 100));
  p.out = bench.Output(kOut);
  p.states = bench.States(kOut);
  return p;
}

TEST(VoiceMute, ACutVoiceFadesOutInTwoMillisecondsAndSleepsSilentUntilActiveAgain) {
  const Played p = Play(1);
  ASSERT_EQ(p.out.size(), 1500u);
  for (std::int64_t i = 0; i < kCut; ++i) ASSERT_EQ(p.out[i], p.in[i]) << i;
  for (std::int64_t n = 0; n < kFade; ++n)
    ASSERT_NEAR(p.out[kCut + n], p.in[kCut + n] * (1.0 - static_cast<double>(n) / kFade), 1e-6)
        << n;
  for (std::int64_t i = kCut + kFade; i < kOpen; ++i) ASSERT_EQ(p.out[i], 0.0f) << i;
  EXPECT_TRUE(p.sleepsWhileCut);
  for (std::int64_t i = kOpen; i < 1500; ++i) ASSERT_EQ(p.out[i], p.in[i]) << i;
  // Announced static where the fade ends (so the voice can be freed), streaming again on opening.
  const std::vector<StateAnnouncement> expected = {
      {0, kStateStreaming}, {kCut + kFade, kStateOneOff}, {kOpen, kStateStreaming}};
  EXPECT_EQ(p.states, expected);
}

TEST(VoiceMute, ModeZeroPassesTheSignalWhateverActiveSays) {
  const Played p = Play(0);
  EXPECT_EQ(p.out, p.in);
  EXPECT_FALSE(p.sleepsWhileCut);
}

}  // namespace
}  // namespace quillon::test
