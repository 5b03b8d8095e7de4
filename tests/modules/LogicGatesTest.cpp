/*
 * Feeds gates of a varying number of inputs, and the NOT module, with streaming and static levels
 * and checks the samples they write, the state changes they announce and whether they fall asleep.
 * Inputs are scheduled on a ModuleBench first, Run then renders them, and the recorded output and
 * announcements are read afterwards. The expected values rest on one input rule: a level rises
 * above an upper threshold, falls below a lower one and otherwise stays as it was.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace logic_gates_test {

constexpr float kHigh = 0.5f, kNaN = std::numeric_limits<float>::quiet_NaN();
// The gates have their output at plug 0 and inputs from 1 upwards, so the output index stays put
// whatever the input count; the NOT module has its input first.
constexpr std::int32_t kGateOut = 0, kFirstInput = 1;
constexpr std::int32_t kNotIn = 0, kNotOut = 1;

// A gate with `inputs` inputs (plugs 1 to n).
std::unique_ptr<ug_base> Gate(std::u16string_view id, int inputs) {
  return MakeModuleWithPlugs(id, inputs);
}

// Exactly 0.33333334 is not above the upper threshold, exactly 0.16666667 not below the lower
// one; between them and on a NaN the level holds.
TEST(LogicGates, SchmittThresholdsSwitchOnTheSampleThatCrosses) {
  // The value 0.25 appears twice with opposite results: high at sample 4, after the rise at 3, and
  // low at sample 9, after the fall at 8. Only the history tells them apart.
  const std::vector<float> in = {0.0f,        0.2f, 0.33333334f, 0.33333337f, 0.25f, kNaN,
                                 0.16666667f, 0.2f, 0.16666666f, 0.25f,       kNaN,  0.4f};
  const std::vector<bool> level = {false, false, false, true,  true,  true,
                                   true,  true,  false, false, false, true};
  // An OR of one input shows the level; NOT its inverse.
  ModuleBench gate(Gate(u"OR Gate", 1));
  gate.SetStreaming(kFirstInput, in);
  gate.Run(static_cast<std::int64_t>(in.size()));
  ModuleBench inverter(MakeModule(u"NOT Gate"));
  inverter.SetStreaming(kNotIn, in);
  inverter.Run(static_cast<std::int64_t>(in.size()));
  for (std::size_t n = 0; n < in.size(); ++n) {
    EXPECT_EQ(gate.Output(kGateOut)[n], level[n] ? kHigh : 0.0f) << n;
    EXPECT_EQ(inverter.Output(kNotOut)[n], level[n] ? 0.0f : kHigh) << n;
  }
  // Announced one-off at the start and at each change: samples 3, 8 and 11.
  const std::vector<StateAnnouncement> changes = {{0, 1}, {3, 1}, {8, 1}, {11, 1}};
  EXPECT_EQ(gate.States(kGateOut), changes);
  EXPECT_EQ(inverter.States(kNotOut), changes);
}

TEST(LogicGates, TruthTablesForAnyNumberOfInputs) {
  // This local struct hides the helper function of the same name, so the test calls
  // MakeModuleWithPlugs directly.
  struct Gate {
    std::u16string id;
    bool (*truth)(int high, int n);
  };
  const std::vector<Gate> gates = {
      {u"AND Gate", [](int h, int n) { return h == n; }},
      {u"OR Gate", [](int h, int) { return h > 0; }},
      {u"XOR Gate", [](int h, int) { return h % 2 == 1; }},
      {u"NAND Gate", [](int h, int n) { return h != n; }},
      {u"NOR Gate", [](int h, int) { return h == 0; }},
  };
  // Only the number of high inputs varies; the high ones are the lowest plugs. With no inputs at
  // all, AND and NOR must be high (0 == 0) and the other three low.
  for (const Gate& g : gates)
    for (int n = 0; n <= 3; ++n)
      for (int high = 0; high <= n; ++high) {
        ModuleBench bench(MakeModuleWithPlugs(g.id, n));
        for (int i = 0; i < n; ++i) bench.SetStatic(kFirstInput + i, i < high ? kHigh : 0.0f);
        bench.Run(300);
        EXPECT_EQ(bench.Output(kGateOut)[250], g.truth(high, n) ? kHigh : 0.0f)
            << std::string(g.id.begin(), g.id.end()) << " " << high << " of " << n;
        EXPECT_TRUE(bench.IsSleeping());
      }
}

// A start at 0 V must be announced as well, not just a start that differs from silence.
TEST(LogicGates, TheFirstOutputIsAnnouncedAtTheStart) {
  for (const auto& [id, value] : {std::pair{u"NAND Gate", kHigh}, std::pair{u"AND Gate", 0.0f}}) {
    ModuleBench bench(Gate(id, 1));
    bench.Run(10);
    EXPECT_EQ(bench.Output(kGateOut)[0], value);
    EXPECT_EQ(bench.States(kGateOut).front(), (StateAnnouncement{0, 1}));
  }
}

// Both crossings at sample 40 must be taken in before the output is worked out. Handling B's fall
// by itself would make the OR low for a moment and add an announcement at 40.
TEST(LogicGates, TwoInputsCrossingAtOneSampleChangeTheOutputOnce) {
  // A rises at 40 as B falls; A falls at 80: OR stays high at 40 and goes low at 80 only.
  std::vector<float> a(150, 0.0f), b(150, 0.0f);
  std::fill(a.begin() + 40, a.begin() + 80, kHigh);
  std::fill(b.begin(), b.begin() + 40, kHigh);
  ModuleBench bench(Gate(u"OR Gate", 2));
  bench.SetStreaming(kFirstInput, a);
  bench.SetStreaming(kFirstInput + 1, b);
  bench.Run(150);
  for (std::size_t n = 0; n < 150; ++n)
    ASSERT_EQ(bench.Output(kGateOut)[n], n < 80 ? kHigh : 0.0f) << n;
  EXPECT_EQ(bench.States(kGateOut), (std::vector<StateAnnouncement>{{0, 1}, {80, 1}}));
}

TEST(LogicGates, AStaticChangeSwitchesAtItsTimeAndTheGateSleepsAfterwards) {
  for (const std::u16string id : {u"XOR Gate", u"NOT Gate"}) {
    const bool isNot = id == u"NOT Gate";
    ModuleBench bench(isNot ? MakeModule(id) : Gate(id, 1));
    const std::int32_t in = isNot ? kNotIn : kFirstInput, out = isNot ? kNotOut : kGateOut;
    bench.SetStatic(in, 0.0f);
    bench.SetStatic(in, 0.9f, 130);
    bench.Run(500);
    const float before = isNot ? kHigh : 0.0f, after = isNot ? 0.0f : kHigh;
    EXPECT_EQ(bench.Output(out)[129], before);
    for (std::size_t n = 130; n < 500; ++n) ASSERT_EQ(bench.Output(out)[n], after) << n;
    EXPECT_EQ(bench.States(out).back(), (StateAnnouncement{130, 1}));
    EXPECT_TRUE(bench.IsSleeping());
  }
}

// The first 100 NaNs keep the initial low level, and those from 120 to 299 keep the high level set
// at 100, until the zeros from 300 on release it.
TEST(LogicGates, NaNInputsKeepTheLevelAndNeverStall) {
  std::vector<float> in(400, kNaN);
  std::fill(in.begin() + 100, in.begin() + 120, kHigh);
  std::fill(in.begin() + 300, in.end(), 0.0f);
  ModuleBench gate(Gate(u"AND Gate", 1));
  gate.SetStreaming(kFirstInput, in);
  gate.Run(400);
  ModuleBench inverter(MakeModule(u"NOT Gate"));
  inverter.SetStreaming(kNotIn, in);
  inverter.Run(400);
  for (std::size_t n = 0; n < 400; ++n) {
    const bool high = n >= 100 && n < 300;
    ASSERT_EQ(gate.Output(kGateOut)[n], high ? kHigh : 0.0f) << n;
    ASSERT_EQ(inverter.Output(kNotOut)[n], high ? 0.0f : kHigh) << n;
  }
}

}  // namespace logic_gates_test
}  // namespace
}  // namespace quillon::test
