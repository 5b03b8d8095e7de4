/*
 * Drives the counter and shift register modules with clock signals and reads their outputs back as
 * one bit pattern per sample. The tests build a clock from a list of edge times, run it through a
 * ModuleBench and compare the patterns with an edge count made from the same list, or with values
 * worked out by hand. Counter outputs start at plug 2, after clock and reset. Further tests cover
 * resets, a clock that is high from the start, sleep between static events and levels that must
 * not count as edges.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace counters_test {

constexpr float kHigh = 0.5f;  // 5 V
constexpr std::int32_t kClock = 0, kReset = 1;

// A logic signal of `length` samples, high for two samples from each rising-edge time.
std::vector<float> Pulses(const std::vector<std::int64_t>& edges, std::size_t length) {
  // Edges need to be at least three samples apart: a pulse fills e and e + 1, so one starting at e
  // + 2 would join it and give the module a single rise, while EdgesSoFar would still count two. A
  // pulse at the end is cut off at `length`.
  std::vector<float> x(length, 0.0f);
  for (const std::int64_t e : edges)
    for (std::int64_t s = e; s < e + 2 && s < static_cast<std::int64_t>(length); ++s)
      x[static_cast<std::size_t>(s)] = kHigh;
  return x;
}

// Per sample, the outputs from plug `first` on read as bits (output k is bit k); every output
// must be exactly 0 V or 5 V.
std::vector<std::uint32_t> Bits(const ModuleBench& bench, std::int32_t first, int outputs,
                                std::size_t length) {
  // The bench must already have run for `length` samples, and `outputs` can be at most 32, the
  // width of the pattern. A voltage other than 0 V or 5 V is reported and then read as a low bit.
  std::vector<std::uint32_t> bits(length, 0);
  for (int k = 0; k < outputs; ++k) {
    const auto& out = bench.Output(first + k);
    for (std::size_t s = 0; s < length; ++s) {
      EXPECT_TRUE(out[s] == 0.0f || out[s] == kHigh) << "output " << k << " sample " << s;
      if (out[s] == kHigh) bits[s] |= 1u << k;
    }
  }
  return bits;
}

// Per sample, the number of edges at or before it.
std::vector<std::uint32_t> EdgesSoFar(const std::vector<std::int64_t>& edges, std::size_t length) {
  // For edges at 10 and 37, sample 36 gives 1 and sample 37 gives 2: an edge counts from its own
  // sample on.
  std::vector<std::uint32_t> n(length, 0);
  for (const std::int64_t e : edges)
    for (std::size_t s = static_cast<std::size_t>(e); s < length; ++s) ++n[s];
  return n;
}

TEST(StepCounter, ThreeOutputsStepZeroOneTwoZeroAtTheExactEdgeSamples) {
  // Edges inside blocks and on a block boundary (96).
  const std::vector<std::int64_t> edges = {10, 37, 96, 150, 151 + 40};
  constexpr std::size_t kLength = 300;
  ModuleBench bench(MakeModuleWithPlugs(u"Step Counter", 3));
  bench.SetStreaming(kClock, Pulses(edges, kLength));
  bench.Run(kLength);
  const auto bits = Bits(bench, 2, 3, kLength);
  const auto count = EdgesSoFar(edges, kLength);
  // Exactly one output is high at a time. Output 0 is high before the first edge, and the third
  // edge, at 96, brings it back because 3 % 3 is 0.
  for (std::size_t s = 0; s < kLength; ++s) ASSERT_EQ(bits[s], 1u << (count[s] % 3)) << s;
}

TEST(BinaryCounter, ShowsTheLowEightBitsAndWrapsAfter255) {
  std::vector<std::int64_t> edges;
  for (std::int64_t k = 0; k < 260; ++k) edges.push_back(4 * k + 1);
  const std::size_t length = 4 * 260 + 8;
  ModuleBench bench(MakeModuleWithPlugs(u"Binary Counter"));
  bench.SetStreaming(kClock, Pulses(edges, length));
  bench.Run(static_cast<std::int64_t>(length));
  const auto bits = Bits(bench, 2, 8, length);
  const auto count = EdgesSoFar(edges, length);
  for (std::size_t s = 0; s < length; ++s) ASSERT_EQ(bits[s], count[s] % 256) << s;
  // Edge k rises at 4k + 1, so sample 1020 has seen edges 0 to 254, which makes 255, and sample
  // 1021 brings the 256th.
  EXPECT_EQ(bits[4 * 255], 255u);
  EXPECT_EQ(bits[4 * 255 + 1], 0u) << "the 256th edge shows all outputs low";
}

TEST(Counters, AHeldResetBlocksTheClockUntilItFalls) {
  // Reset high from 15 to 35: edges at 20 and 30 are ignored, the one at 40 counts.
  constexpr std::size_t kLength = 100;
  std::vector<float> reset(kLength, 0.0f);
  std::fill(reset.begin() + 15, reset.begin() + 35, kHigh);
  const std::vector<std::int64_t> edges = {10, 20, 30, 40};

  struct Case {
    std::u16string_view id;
    int extraOutputs;
    int outputs;
    std::uint32_t zero, one;  // the outputs showing a count of 0 and of 1
  };
  // A count of zero looks different in the two modules: the step counter keeps its first output
  // high, while the binary counter has all outputs low.
  for (const Case& c :
       {Case{u"Step Counter", 3, 3, 0b001u, 0b010u}, Case{u"Binary Counter", 0, 8, 0u, 1u}}) {
    ModuleBench bench(MakeModuleWithPlugs(c.id, c.extraOutputs));
    bench.SetStreaming(kClock, Pulses(edges, kLength));
    bench.SetStreaming(kReset, reset);
    bench.Run(kLength);
    const auto bits = Bits(bench, 2, c.outputs, kLength);
    // The edge at 10 has counted by sample 14 and the reset clears it at 15. Sample 39 is after
    // the reset has fallen, and shows that the edges ignored meanwhile are not made up for.
    EXPECT_EQ(bits[14], c.one);
    EXPECT_EQ(bits[15], c.zero);
    EXPECT_EQ(bits[39], c.zero);
    EXPECT_EQ(bits[40], c.one);
  }
}

TEST(ShiftRegister, ShiftsTheInputInAtB0EvenWhileResetIsHeld) {
  // The input sits between clock and reset here, so the kReset of the counters, 1, would be the
  // wrong plug.
  constexpr std::int32_t kInput = 1, kShiftReset = 2, kFirstOut = 3;
  constexpr std::size_t kLength = 100;
  const std::vector<std::int64_t> clocks = {10, 20, 30, 50};
  std::vector<float> input(kLength, 0.0f);
  std::fill(input.begin(), input.begin() + 15, kHigh);  // high at the first clock only
  std::fill(input.begin() + 45, input.end(), kHigh);
  std::vector<float> reset(kLength, 0.0f);
  std::fill(reset.begin() + 30, reset.begin() + 40, kHigh);  // rises with the clock at 30

  ModuleBench bench(MakeModuleWithPlugs(u"Shift Register"));
  bench.SetStreaming(0, Pulses(clocks, kLength));
  bench.SetStreaming(kInput, input);
  bench.SetStreaming(kShiftReset, reset);
  bench.Run(kLength);
  const auto bits = Bits(bench, kFirstOut, 10, kLength);
  EXPECT_EQ(bits[9], 0u);
  EXPECT_EQ(bits[10], 0b1u);
  EXPECT_EQ(bits[20], 0b10u) << "after a high and a low input B0 is low and B1 high";
  // Without the reset the high bit taken in at 10 would have moved on to B2 and read 0b100.
  EXPECT_EQ(bits[30], 0u) << "a reset and a clock at one sample leave only the new (low) bit";
  EXPECT_EQ(bits[50], 0b1u) << "the reset is still high and does not block the clock";
}

TEST(ShiftRegister, OlderBitsLeaveTheTenOutputs) {
  constexpr std::size_t kLength = 150;
  std::vector<std::int64_t> clocks;
  for (std::int64_t k = 0; k < 12; ++k) clocks.push_back(10 * k + 5);
  ModuleBench bench(MakeModuleWithPlugs(u"Shift Register"));
  bench.SetStreaming(0, Pulses(clocks, kLength));
  bench.SetStatic(1, kHigh);
  bench.Run(kLength);
  const auto bits = Bits(bench, 3, 10, kLength);
  // Sample 85 is the ninth clock, so nine high bits are in. By the end there have been twelve
  // clocks, and two bits have gone past B9.
  EXPECT_EQ(bits[5 + 10 * 8], 0x1FFu);
  EXPECT_EQ(bits[kLength - 1], 0x3FFu);
}

TEST(Counters, AClockHighAtTheStartCountsOnlyForStepAndDecadeCounters) {
  struct Case {
    std::u16string_view id;
    int extraOutputs;
    int outputs;
    std::uint32_t expected;
  };
  // Step Counter and Decade Counter take the initial high level as their first edge and show a
  // count of 1. Step Counter2 and Binary Counter stay at 0, which is 0b001 for the one and 0 for
  // the other.
  for (const Case& c :
       {Case{u"Binary Counter", 0, 8, 0u}, Case{u"Step Counter2", 3, 3, 0b001u},
        Case{u"Step Counter", 3, 3, 0b010u}, Case{u"Decade Counter", 0, 10, 0b10u}}) {
    ModuleBench bench(MakeModuleWithPlugs(c.id, c.extraOutputs));
    bench.SetStatic(kClock, kHigh, 0);
    bench.Run(200);
    EXPECT_EQ(Bits(bench, 2, c.outputs, 200)[199], c.expected)
        << std::string(c.id.begin(), c.id.end());
  }
}

TEST(Counters, StaticClockEventsStepAtTheirSampleAndTheModuleSleepsBetween) {
  ModuleBench bench(MakeModuleWithPlugs(u"Decade Counter"));
  bench.SetStatic(kClock, kHigh, 300);
  bench.SetStatic(kClock, 0.0f, 400);
  bench.SetStatic(kClock, kHigh, 1000);
  bench.Run(700);
  EXPECT_TRUE(bench.IsSleeping());
  // This run goes on from sample 700, so the clock event at 1000 has to wake the sleeping module.
  bench.Run(600);
  const auto bits = Bits(bench, 2, 10, 1300);
  EXPECT_EQ(bits[299], 0b1u);
  EXPECT_EQ(bits[300], 0b10u);
  EXPECT_EQ(bits[999], 0b10u);
  EXPECT_EQ(bits[1000], 0b100u);
  // Plug 3 is output 1, which goes high at 300 and low at 1000. The falling clock at 400 changes
  // no output and is not announced.
  EXPECT_EQ(bench.States(2 + 1), (std::vector<StateAnnouncement>{{0, 1}, {300, 1}, {1000, 1}}));
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(Counters, AClockResting2_5VoltsNeverMakesAnEdge) {
  // Low, 2.5 V, low, 2.5 V: no edge. High, 2.5 V, high: only the first rise.
  std::vector<float> clock(60, 0.0f);
  std::fill(clock.begin() + 10, clock.begin() + 20, 0.25f);
  std::fill(clock.begin() + 30, clock.begin() + 40, 0.25f);
  // This single high sample makes the only edge. The clock then falls to 2.5 V, not to low, so the
  // rise at 50 does not count as a second one.
  clock[45] = kHigh;
  std::fill(clock.begin() + 46, clock.begin() + 50, 0.25f);
  std::fill(clock.begin() + 50, clock.end(), kHigh);
  ModuleBench bench(MakeModuleWithPlugs(u"Binary Counter"));
  bench.SetStreaming(kClock, clock);
  bench.Run(60);
  const auto bits = Bits(bench, 2, 8, 60);
  EXPECT_EQ(bits[44], 0u);
  EXPECT_EQ(bits[59], 1u);
}

TEST(StepCounter, WithoutOutputsItRunsAndCountsNothing) {
  ModuleBench bench(MakeModuleWithPlugs(u"Step Counter", 0));
  bench.SetStreaming(kClock, Pulses({5, 15, 25, 35}, 50));
  bench.Run(200);
  // There is no output to read, so what remains to check is that the run completes and that clock
  // and reset are the only plugs.
  EXPECT_EQ(bench.Module().Plugs().size(), 2u);
}

}  // namespace counters_test
}  // namespace
}  // namespace quillon::test
