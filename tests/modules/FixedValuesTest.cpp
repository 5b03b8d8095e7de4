/*
 * Checks that a module with three text-set outputs holds each value as a steady voltage from the
 * first sample, announces it once and then stops processing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace fixed_values_test {

TEST(FixedValues, EachOutputHoldsItsTextInVoltsAnnouncedOnceThenTheModuleSleeps) {
  ModuleBench bench(MakeModuleWithPlugs(u"Fixed Values", 3));
  const char* texts[] = {"5", "-2.5", "0"};
  const float expected[] = {0.5f, -0.25f, 0.0f};
  // The texts are set before the first run because the outputs are expected to be right from
  // sample 0; "5" reads as 0.5, volts / 10.
  for (int k = 0; k < 3; ++k) bench.Module().Plug(k)->SetDefault(texts[k]);
  bench.Run(500);
  for (int k = 0; k < 3; ++k) {
    for (const float y : bench.Output(k)) ASSERT_EQ(y, expected[k]) << k;
    EXPECT_EQ(bench.States(k), (std::vector<StateAnnouncement>{{0, 1}})) << k;
  }
  ASSERT_TRUE(bench.SleepingSince().has_value());
  EXPECT_LE(*bench.SleepingSince(), 96) << "no processing after the first block";
}

}  // namespace fixed_values_test
}  // namespace
}  // namespace quillon::test
