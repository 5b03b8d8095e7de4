/*
 * Checks the two-input arithmetic modules and the quantiser: their formulas, their treatment of
 * zero and static inputs, and when they stop working. A ModuleBench plays static or streaming
 * values into the inputs, runs the module and keeps its output, its state announcements and its
 * sleep time for comparison. Samples are in signal units, where 0.1 stands for 1 V, so expected
 * voltages are divided by ten.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace math_modules_test {

// Tests pick the other input as 1 - pin, which works only while the inputs are plugs 0 and 1.
constexpr std::int32_t kIn1 = 0, kIn2 = 1, kOut = 2;
constexpr float kFloatMax = std::numeric_limits<float>::max();

std::vector<float> Wave(std::size_t n) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = 0.7f * std::sin(0.37f * static_cast<float>(i)) - 0.1f;
  return x;
}

// With 8 V on both inputs, Multiply gives 8 * 8 = 64 V, while Level Adj divides the product by ten
// and gives 6.4 V.
TEST(MathModules, UnconnectedInputsHoldEightVoltsComputeOnceAndSleep) {
  struct Case {
    std::u16string id;
    double volts;
  };
  for (const Case& c : {Case{u"Multiply", 64.0}, Case{u"Divide", 1.0}, Case{u"Subtract", 0.0},
                        Case{u"Level Adj", 6.4}}) {
    ModuleBench bench(MakeModule(c.id));
    bench.Run(300);
    for (const float y : bench.Output(kOut)) ASSERT_NEAR(y, c.volts / 10, 1e-6);
    EXPECT_EQ(bench.States(kOut).front(), (StateAnnouncement{0, 1}));
    EXPECT_TRUE(bench.IsSleeping());
  }
}

// A product with a constant zero cannot change, so the module may sleep although its other input
// is still streaming.
TEST(MathModules, AStaticZeroOnEitherProductInputGivesAOneOffZeroAndSleeps) {
  for (const std::u16string id : {u"Multiply", u"Level Adj", u"Ring Modulator"})
    for (const std::int32_t zeroPin : {kIn1, kIn2}) {
      ModuleBench bench(MakeModule(id));
      bench.SetStatic(zeroPin, 0.0f);
      bench.SetStreaming(1 - zeroPin, Wave(300));
      bench.Run(300);
      for (const float y : bench.Output(kOut)) ASSERT_EQ(y, 0.0f);
      for (const StateAnnouncement& s : bench.States(kOut)) EXPECT_EQ(s.state, 1);
      EXPECT_TRUE(bench.IsSleeping());
    }
}

TEST(MathModules, ANonZeroStaticFactorStreams) {
  const auto x = Wave(200);
  ModuleBench bench(MakeModule(u"Multiply"));
  bench.SetStatic(kIn1, 0.05f);  // 0.5 V
  bench.SetStreaming(kIn2, x);
  bench.Run(200);
  for (std::size_t i = 0; i < x.size(); ++i)
    ASSERT_NEAR(bench.Output(kOut)[i], 0.05 * x[i] * 10, 1e-7) << i;
  EXPECT_EQ(bench.States(kOut).back().state, 2);
  EXPECT_FALSE(bench.IsSleeping());
}

// A static input gives the very samples a streaming input holding the same value gives.
TEST(MathModules, AStaticInputGivesTheSamplesOfTheSameValueStreaming) {
  // The comparison is exact, so a static shortcut has to do the same float arithmetic as the
  // streaming path. Multiplying by a stored 1 / c instead of dividing, for example, can differ in
  // the last bit.
  const auto x = Wave(250);
  const float c = 0.3f;
  for (const std::u16string id : {u"Multiply", u"Divide", u"Subtract", u"Level Adj", u"Quantiser"})
    for (const std::int32_t staticPin : {kIn1, kIn2}) {
      ModuleBench streaming(MakeModule(id)), fast(MakeModule(id));
      streaming.SetStreaming(staticPin, std::vector<float>(x.size(), c));
      streaming.SetStreaming(1 - staticPin, x);
      fast.SetStatic(staticPin, c);
      fast.SetStreaming(1 - staticPin, x);
      streaming.Run(250);
      fast.Run(250);
      EXPECT_EQ(fast.Output(kOut), streaming.Output(kOut)) << std::string(id.begin(), id.end());
    }
}

// Multiply works in volts: 2 V * 3 V = 6 V, or 0.6. Divide gives 6 V / 3 V = 2 V, or 0.2. Each
// input vector has one sample, yet sample 3 is read, so the value must last past the vector's end.
TEST(MathModules, FormulasInVolts) {
  struct Case {
    std::u16string id;
    float a, b;
    double expected;  // signal units
  };
  for (const Case& c : {Case{u"Multiply", 0.2f, 0.3f, 0.6}, Case{u"Divide", 0.6f, 0.3f, 0.2},
                        Case{u"Subtract", 0.5f, 0.2f, 0.3}, Case{u"Level Adj", 0.5f, 0.2f, 0.1},
                        Case{u"Ring Modulator", -0.5f, 0.2f, -0.1}}) {
    ModuleBench bench(MakeModule(c.id));
    bench.SetStreaming(kIn1, {c.a});
    bench.SetStreaming(kIn2, {c.b});
    bench.Run(4);
    EXPECT_NEAR(bench.Output(kOut)[3], c.expected, 1e-6) << std::string(c.id.begin(), c.id.end());
  }
}

// The result stays finite, so no infinity or NaN reaches the output. The static and the streaming
// divisor are both tried because a module may treat them differently.
TEST(Divide, DivisionByZeroGivesTheLargestFiniteValueOfItsSignAndZeroOverZeroGivesZero) {
  const std::vector<float> a = {0.0f, 0.3f, -0.3f, 0.0f};
  const std::vector<float> expected = {0.0f, kFloatMax, -kFloatMax, 0.0f};
  // Static zero divisor, then a streaming one.
  for (const bool streamingDivisor : {false, true}) {
    ModuleBench bench(MakeModule(u"Divide"));
    bench.SetStreaming(kIn1, a);
    if (streamingDivisor)
      bench.SetStreaming(kIn2, std::vector<float>(a.size(), 0.0f));
    else
      bench.SetStatic(kIn2, 0.0f);
    bench.Run(4);
    EXPECT_EQ(bench.Output(kOut), expected);
  }
}

// Halves go towards plus infinity: 0.05 becomes 0.1 but -0.05 becomes 0. Rounding halves away from
// zero would turn the latter into -0.1.
TEST(Quantiser, MovesToTheNearestStepWithHalfwayGoingUp) {
  // Volts in, volts out, with a 1 V step.
  const std::vector<float> in = {0.049f, 0.051f, -0.149f, 0.05f, -0.05f, 0.0f, 0.34f};
  const std::vector<float> want = {0.0f, 0.1f, -0.1f, 0.1f, 0.0f, 0.0f, 0.3f};
  ModuleBench bench(MakeModule(u"Quantiser"));
  bench.SetStreaming(0, in);
  bench.SetStatic(1, 0.1f);
  bench.Run(static_cast<std::int64_t>(in.size()));
  for (std::size_t i = 0; i < in.size(); ++i)
    EXPECT_NEAR(bench.Output(kOut)[i], want[i], 1e-7) << i;
}

TEST(Quantiser, AZeroStepPassesAStreamingInputAndPutsAStaticOneOnTheFinestGrid) {
  const auto x = Wave(100);
  ModuleBench passing(MakeModule(u"Quantiser"));
  passing.SetStreaming(0, x);
  passing.SetStatic(1, 0.0f);
  passing.Run(100);
  // Exact equality: a zero step must leave streaming samples untouched, whereas the static case
  // below is allowed a small deviation.
  EXPECT_EQ(passing.Output(kOut), x);

  ModuleBench fine(MakeModule(u"Quantiser"));
  fine.SetStatic(0, 0.123f);
  fine.SetStatic(1, 0.0f);
  fine.Run(200);
  EXPECT_NEAR(fine.Output(kOut)[150], 0.123, 1e-6);
  EXPECT_TRUE(fine.IsSleeping());
}

TEST(MathModules, AnInputTurningStaticIsHeldFromThatSampleAndTheModuleSleepsABlockLater) {
  ModuleBench bench(MakeModule(u"Subtract"));
  bench.SetStreaming(kIn1, Wave(500));
  bench.SetStatic(kIn1, 0.4f, 150);
  bench.SetStatic(kIn2, 0.1f);
  bench.Run(500);
  const auto& out = bench.Output(kOut);
  for (std::size_t i = 150; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.3f, 1e-7) << i;
  EXPECT_EQ(bench.States(kOut).back(), (StateAnnouncement{150, 1}));
  // An assertion rather than an expectation, because the lines below dereference the optional
  // sleep time.
  ASSERT_TRUE(bench.SleepingSince());
  // One block of the held value runs out at 246; the sleep is taken in the block after.
  EXPECT_GE(*bench.SleepingSince(), 150 + 96);
  EXPECT_LE(*bench.SleepingSince(), 4 * 96);
}

// One polyphonic input is not enough, even when it is also marked nonLinear; the answer changes
// once the second input has the polyphonic flag too.
TEST(MathModules, OnlyTwoPolyphonicInputsMakeTheModulePolyphonic) {
  auto module = MakeModuleWithPlugs(u"Multiply");
  module->Plug(kIn1)->flags |= PlugFlag::polyphonic | PlugFlag::nonLinear;
  EXPECT_FALSE(module->HasPolyphonicInput());
  module->Plug(kIn2)->flags |= PlugFlag::polyphonic;
  EXPECT_TRUE(module->HasPolyphonicInput());
}

}  // namespace math_modules_test
}  // namespace
}  // namespace quillon::test
