/*
 * Drives the Sample and Hold module with a ramp in which no two samples are equal, so a held value
 * tells at which sample it was captured. The tests cover a hold input left unconnected, one that
 * streams and one that changes between static values. Each expects 0 until the first capture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace sample_hold_test {

constexpr std::int32_t kAudio = 0, kHold = 1, kOut = 2;

// Starts at 0.001 and not at 0, so a capture of sample 0 would not pass for the initial output.
std::vector<float> Ramp(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = 0.001f * static_cast<float>(i + 1);
  return x;
}

TEST(SampleAndHold, AnUnconnectedHoldNeverCaptures) {
  ModuleBench bench(MakeModule(u"Sample and Hold"));
  bench.SetStreaming(kAudio, Ramp(300));
  bench.Run(300);
  for (const float y : bench.Output(kOut)) ASSERT_EQ(y, 0.0f);
}

TEST(SampleAndHold, CapturesAtTheFirstSampleAboveZeroVoltsAfterALow) {
  // Hold: 0 V (low), high from 37, exactly 0 V (low) from 100, high from 150.
  std::vector<float> hold(300, 0.5f);
  // Fills samples 0 to 36, so the first high is sample 37 and the held value 0.038.
  std::fill_n(hold.begin(), 37, 0.0f);
  std::fill(hold.begin() + 100, hold.begin() + 150, 0.0f);
  const auto audio = Ramp(300);
  ModuleBench bench(MakeModule(u"Sample and Hold"));
  bench.SetStreaming(kAudio, audio);
  bench.SetStreaming(kHold, hold);
  bench.Run(300);
  const auto& y = bench.Output(kOut);
  // The low at 100 changes nothing: audio[37] is held until the next rise at 150.
  for (std::size_t n = 0; n < 300; ++n)
    ASSERT_EQ(y[n], n < 37 ? 0.0f : audio[n < 150 ? 37 : 150]) << n;
  EXPECT_EQ(bench.States(kOut).back().state, 2);
}

TEST(SampleAndHold, AStaticHoldRiseCapturesAtItsTimeAndIsAnnouncedOneOff) {
  const auto audio = Ramp(400);
  ModuleBench bench(MakeModule(u"Sample and Hold"));
  bench.SetStreaming(kAudio, audio);
  bench.SetStatic(kHold, 0.0f);
  bench.SetStatic(kHold, 0.3f, 200);
  bench.Run(400);
  const auto& y = bench.Output(kOut);
  EXPECT_EQ(y[199], 0.0f);
  for (std::size_t n = 200; n < 400; ++n) ASSERT_EQ(y[n], audio[200]) << n;
  EXPECT_EQ(bench.States(kOut).back(), (StateAnnouncement{200, 1}));
}

}  // namespace sample_hold_test
}  // namespace
}  // namespace quillon::test
