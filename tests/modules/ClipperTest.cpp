/*
 * Renders short signals through a Clipper module in a ModuleBench and compares the output with
 * values worked out by hand. Streaming inputs check the arithmetic sample by sample. Static inputs
 * check that the output is constant and the module goes to sleep, and a mix of both checks that
 * one streaming limit is enough to keep it awake.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace clipper_test {

constexpr std::int32_t kIn = 0, kHi = 1, kLo = 2, kOut = 3;

TEST(Clipper, LimitsBetweenHiAndLoTestingHiFirst) {
  struct Case {
    float x, hi, lo, y;
  };
  // Defaults +5 V and -2 V, then crossed limits (hi below lo).
  const std::vector<Case> cases = {{0.7f, 0.5f, -0.2f, 0.5f},   {-0.5f, 0.5f, -0.2f, -0.2f},
                                   {0.1f, 0.5f, -0.2f, 0.1f},   {0.5f, 0.5f, -0.2f, 0.5f},
                                   {0.3f, 0.2f, 0.5f, 0.2f},    {0.1f, 0.2f, 0.5f, 0.5f},
                                   {-3.0f, -1.0f, -2.0f, -2.0f}};
  // The crossed rows show the order of the tests: 0.3 is above hi = 0.2 and stops there although
  // lo is 0.5, while 0.1 passes hi and is then raised to lo, 0.5.
  std::vector<float> x, hi, lo, y;
  for (const Case& c : cases) {
    x.push_back(c.x);
    hi.push_back(c.hi);
    lo.push_back(c.lo);
    y.push_back(c.y);
  }
  ModuleBench bench(MakeModule(u"Clipper"));
  bench.SetStreaming(kIn, x);
  bench.SetStreaming(kHi, hi);
  bench.SetStreaming(kLo, lo);
  bench.Run(static_cast<std::int64_t>(x.size()));
  EXPECT_EQ(bench.Output(kOut), y);
}

TEST(Clipper, StaticInputsGiveOneClippedValueAndSleep) {
  ModuleBench bench(MakeModule(u"Clipper"));
  bench.SetStatic(kIn, 0.7f);  // default limits
  bench.Run(300);
  for (const float y : bench.Output(kOut)) ASSERT_EQ(y, 0.5f);
  for (const StateAnnouncement& s : bench.States(kOut)) EXPECT_LT(s.state, 2);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Clipper, AStreamingLimitOverAStaticInputStreams) {
  std::vector<float> hi(200);
  // hi climbs by 0.001 a sample, so the output follows it for about 100 samples and then rests at
  // 0.1.
  for (std::size_t i = 0; i < hi.size(); ++i) hi[i] = 0.001f * static_cast<float>(i);
  ModuleBench bench(MakeModule(u"Clipper"));
  bench.SetStatic(kIn, 0.1f);
  bench.SetStreaming(kHi, hi);
  bench.Run(200);
  for (std::size_t i = 0; i < hi.size(); ++i)
    ASSERT_EQ(bench.Output(kOut)[i], 0.1f > hi[i] ? hi[i] : 0.1f) << i;
  EXPECT_EQ(bench.States(kOut).back().state, 2);
  EXPECT_FALSE(bench.IsSleeping());
}

}  // namespace clipper_test
}  // namespace
}  // namespace quillon::test
