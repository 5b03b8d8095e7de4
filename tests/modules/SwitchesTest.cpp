/*
 * Puts the one-to-many and many-to-one switch modules on a bench and compares their outputs with
 * the routing that the choice pin asks for. The tests queue static values and streams, some with a
 * start sample, then call Run, and only afterwards read outputs, state announcements and the sleep
 * flag. Both modules have the choice at pin 0 and their routed pins from 2 on, so one set of
 * constants serves both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace switches_test {

constexpr std::int32_t kChoice = 0, kFirstRouted = 2;
constexpr std::int32_t kOneInput = 1;    // "Switch (1->Many)"
constexpr std::int32_t kManyOutput = 1;  // "Switch (Many->1)"
constexpr std::int64_t kBlock = 96;

// Starts at scale rather than at zero, so that no routed sample can pass for the silence of a
// deselected output: Ramp(3) is 0.001, 0.002, 0.003.
std::vector<float> Ramp(std::size_t n, float scale = 0.001f) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = scale * static_cast<float>(i + 1);
  return x;
}

TEST(Switches, AChoiceOutsideTheListSelectsTheNearestEnd) {
  struct Case {
    const char* choice;
    std::int32_t selected;
  };
  const auto x = Ramp(200);
  // Three routed pins make 0 to 2 the valid choices, so -5 is pulled up to 0 and 7 down to 2.
  for (const Case& c : {Case{"-5", 0}, Case{"0", 0}, Case{"1", 1}, Case{"2", 2}, Case{"7", 2}}) {
    ModuleBench one(MakeModuleWithPlugs(u"Switch (1->Many)", 3));
    one.SetValueText(kChoice, c.choice);
    one.SetStreaming(kOneInput, x);
    one.Run(200);
    for (std::int32_t k = 0; k < 3; ++k)
      EXPECT_EQ(one.Output(k + kFirstRouted),
                k == c.selected ? x : std::vector<float>(x.size(), 0.0f))
          << "1->Many choice " << c.choice << " output " << k;

    ModuleBench many(MakeModuleWithPlugs(u"Switch (Many->1)", 3));
    many.SetValueText(kChoice, c.choice);
    // The inputs differ by their scale, which shows the source of every output sample: with choice
    // 7 input 2 is heard, and its first sample is 3.0.
    for (std::int32_t k = 0; k < 3; ++k) many.SetStreaming(k + kFirstRouted, Ramp(200, k + 1.0f));
    many.Run(200);
    EXPECT_EQ(many.Output(kManyOutput), Ramp(200, c.selected + 1.0f)) << "Many->1 " << c.choice;
  }
}

TEST(SwitchOneToMany, ADeselectedOutputGetsOneBlockOfZerosAndIsAnnouncedOneOff) {
  const auto x = Ramp(600);
  ModuleBench bench(MakeModuleWithPlugs(u"Switch (1->Many)", 2));
  bench.SetStreaming(kOneInput, x);
  // Sample 150 lies inside the second 96-sample block (96 to 191), so a switch made only at block
  // edges would fail the comparison below.
  bench.SetValueText(kChoice, "1", 150);
  bench.Run(600);
  const auto& out0 = bench.Output(kFirstRouted);
  const auto& out1 = bench.Output(kFirstRouted + 1);
  for (std::size_t n = 0; n < x.size(); ++n) {
    ASSERT_EQ(out0[n], n < 150 ? x[n] : 0.0f) << n;
    ASSERT_EQ(out1[n], n < 150 ? 0.0f : x[n]) << n;
  }
  // Only the last announcement is pinned down; what the outputs announce at the start is left
  // open.
  EXPECT_EQ(bench.States(kFirstRouted).back(), (StateAnnouncement{150, 1}));
  EXPECT_EQ(bench.States(kFirstRouted + 1).back(), (StateAnnouncement{150, 2}));
}

TEST(SwitchOneToMany, AStaticInputIsCopiedForABlockThenTheModuleSleeps) {
  ModuleBench bench(MakeModuleWithPlugs(u"Switch (1->Many)", 2));
  bench.SetStatic(kOneInput, 0.25f);
  bench.Run(400);
  for (const float y : bench.Output(kFirstRouted)) ASSERT_EQ(y, 0.25f);
  for (const float y : bench.Output(kFirstRouted + 1)) ASSERT_EQ(y, 0.0f);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(SwitchManyToOne, AStaticSelectedInputSleepsWhileOthersStream) {
  ModuleBench bench(MakeModuleWithPlugs(u"Switch (Many->1)", 3));
  bench.SetStatic(kFirstRouted, 0.2f);
  bench.SetStreaming(kFirstRouted + 1, Ramp(500));
  bench.SetStreaming(kFirstRouted + 2, Ramp(500));
  bench.Run(500);
  for (const float y : bench.Output(kManyOutput)) ASSERT_EQ(y, 0.2f);
  EXPECT_TRUE(bench.IsSleeping());
  // The unselected inputs stream for the whole run, and none of that may show in the state of the
  // output.
  for (const StateAnnouncement& s : bench.States(kManyOutput)) EXPECT_LT(s.state, 2);
}

TEST(SwitchManyToOne, ANewChoiceRoutesItsInputFromThatSample) {
  const auto x = Ramp(400);
  ModuleBench bench(MakeModuleWithPlugs(u"Switch (Many->1)", 2));
  bench.SetStatic(kFirstRouted, 0.2f);
  bench.SetStreaming(kFirstRouted + 1, x);
  bench.SetValueText(kChoice, "1", 250);
  bench.Run(400);
  const auto& y = bench.Output(kManyOutput);
  // The new input is joined in progress and not from its beginning: y[250] must be x[250] = 0.251.
  for (std::size_t n = 0; n < x.size(); ++n) ASSERT_EQ(y[n], n < 250 ? 0.2f : x[n]) << n;
  EXPECT_EQ(bench.States(kManyOutput).back(), (StateAnnouncement{250, 2}));
}

TEST(Switches, WithoutOutputsOrInputsTheyAreSilentAndSleep) {
  ModuleBench many(MakeModuleWithPlugs(u"Switch (Many->1)"));
  many.SetValueText(kChoice, "3");
  many.Run(3 * kBlock);
  for (const float y : many.Output(kManyOutput)) ASSERT_EQ(y, 0.0f);
  EXPECT_TRUE(many.IsSleeping());

  ModuleBench one(MakeModuleWithPlugs(u"Switch (1->Many)"));
  one.SetValueText(kChoice, "3");
  one.SetStreaming(kOneInput, Ramp(300));
  // 3 * 96 = 288 samples is less than the 300 of the ramp, so the input is still streaming when
  // the module is found asleep.
  one.Run(3 * kBlock);
  EXPECT_TRUE(one.IsSleeping());
}

}  // namespace switches_test
}  // namespace
}  // namespace quillon::test
