/*
 * Checks that the adder sums its inputs exactly, picks the cheapest fitting loop and goes to sleep
 * when nothing changes. AdderGraph builds a small engine graph in which probe sources write
 * signals and announce whether they are streaming or static, the adder sums them, and a sink
 * records the result. Tests add their sources and announcements first and then call Run, which
 * opens the adder once and processes whole blocks. They compare the recorded samples with sums
 * computed from the same signal functions, and often check which loop the adder ended on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "engine/module/USampBlock.h"
#include "engine/container/ug_adder2.h"
#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {
namespace {

// The event times used below, up to 90, all lie within one block of this length, so they test
// state changes in the middle of a block.
constexpr std::int32_t kBlock = 96;

// Sources (probes writing a signal) -> adder -> a sink probe recording what it hears.
class AdderGraph : public EngineFixture {
 public:
  AdderGraph() : EngineFixture(kBlock) {
    adder = &Adopt(std::make_unique<ug_adder2>());
    MakePlugsFromList(*adder);
    // Sources get 3, the adder 2 and the sink 1. This order lets a sample pass from source to sink
    // within the same block, which the tests rely on when they compare sample t with the signal at
    // time t.
    adder->SetSortOrder(2);
    sink = &AddProbe(1);
    UPlug* in = sink->AddPin(kDirIn, kDtAudio);
    sink->Connect(adder->Plug(0), in);
    // Only the range being processed is appended. The record therefore stays continuous even if
    // the engine cuts a block into pieces, and index t in heard is sample time t.
    sink->onProcess = [this, in](ProbeModule&, std::int32_t offset, std::int32_t count) {
      const float* s = in->GetSamplePtr();
      heard.insert(heard.end(), s + offset, s + offset + count);
    };
  }

  // Makes one plug for each listed pin, in list order, so plug 0 is the output and the inputs
  // follow. The buffers are allocated last, when all the plugs exist.
  static void MakePlugsFromList(ug_base& module) {
    PinList pins;
    module.ListInterface(pins);
    for (const PinDescription& d : pins.Pins()) module.AddPlug(std::make_unique<UPlug>(&module, d));
    module.AllocateAllPlugBuffers();
  }

  // A source wired into the adder: it writes signal(sample time) and announces `state` at `time`
  // from inside its own processing, as a real source does.
  UPlug* AddSource(std::function<float(std::int64_t)> signal, std::int32_t state,
                   std::int64_t time = 0) {
    ProbeModule& source = AddProbe(3);
    UPlug* out = source.AddPin(kDirOut, kDtAudio);
    source.onProcess = [this, out, signal](ProbeModule& m, std::int32_t offset,
                                           std::int32_t count) {
      // An announcement goes out in the one piece whose half-open range holds its time. For time
      // 37, a piece covering 0 to 95 sends it; a piece starting at 96 does not, so nothing is sent
      // twice.
      for (const auto& [plug, t, st] : announcements)
        if (plug == out && t >= m.Clock() && t < m.Clock() + count) out->TransmitState(t, st);
      for (std::int32_t i = 0; i < count; ++i)
        out->GetSamplePtr()[offset + i] = signal(m.Clock() + i);
    };
    adder->AddInput(out);
    Announce(out, state, time);
    return out;
  }
  // The sources read this list while they run, so changes may still be added after AddSource, as
  // long as that happens before the block holding their time is processed.
  void Announce(UPlug* out, std::int32_t state, std::int64_t time) {
    announcements.push_back({out, time, state});
  }

  // The adder is opened on the first call only, so inputs are added before that. Later calls carry
  // on from the current time and append to the same record.
  void Run(std::int32_t blocks) {
    if (!opened) adder->Open();
    opened = true;
    for (std::int32_t b = 0; b < blocks; ++b) engine.Process(kBlock);
  }

  bool Uses(void (ug_adder2::*f)(std::int32_t, std::int32_t)) const {
    return adder->GetProcessFunction() == static_cast<ug_base::ProcessFunction>(f);
  }

  struct Announcement {
    UPlug* out;
    std::int64_t time;
    std::int32_t state;
  };

  ug_adder2* adder;
  ProbeModule* sink;
  std::vector<float> heard;
  std::vector<Announcement> announcements;
  bool opened = false;
};

float Ramp(std::int64_t t) { return static_cast<float>(t) * 0.001f; }
float Wave(std::int64_t t) { return std::sin(static_cast<float>(t) * 0.1f); }

TEST(AdderTest, ThreeInputsAreHeardAsTheirSum) {
  AdderGraph g;
  g.AddSource(Ramp, kStateStreaming);
  g.AddSource(Wave, kStateStreaming);
  g.AddSource([](std::int64_t) { return 0.25f; }, kStateOneOff);
  EXPECT_EQ(g.adder->InputCount(), 3);
  g.Run(2);

  ASSERT_EQ(g.heard.size(), 2u * kBlock);
  for (std::int64_t t = 0; t < 2 * kBlock; ++t)
    EXPECT_FLOAT_EQ(g.heard[static_cast<std::size_t>(t)], Ramp(t) + 0.25f + Wave(t)) << t;
  // The static third input is not added sample by sample: its 0.25 goes into the constant, and
  // only the two streaming inputs are left for the loop.
  EXPECT_TRUE(g.Uses(&ug_adder2::SumInputsPlusConstant));
}

TEST(AdderTest, StaticInputsGiveTheirSumOnceThenTheAdderSleeps) {
  AdderGraph g;
  g.AddSource([](std::int64_t) { return 0.1f; }, kStateOneOff);  // 1 V
  g.AddSource([](std::int64_t) { return 0.2f; }, kStateOneOff);  // 2 V
  g.Run(1);

  EXPECT_EQ(g.sink->states, (std::vector<StateChange>{{0, 0, kStateOneOff}}));
  EXPECT_EQ(g.heard, std::vector<float>(kBlock, 0.1f + 0.2f));
  // After one block the adder is still awake, as its output has only just become static. It is
  // asleep by the end of the second block, and the sink goes on hearing 0.3 from the buffer
  // already filled.
  EXPECT_FALSE(g.adder->IsSleeping());
  g.Run(1);
  EXPECT_TRUE(g.adder->IsSleeping());
  EXPECT_EQ(g.heard, std::vector<float>(2 * kBlock, 0.1f + 0.2f));
}

TEST(AdderTest, StreamingInputWithStaticPartnerPicksTheLoopByTheConstant) {
  struct Case {
    float staticValue;
    void (ug_adder2::*expected)(std::int32_t, std::int32_t);
  };
  // A constant of exactly zero allows the loop that leaves it out. NaN must not be taken for zero:
  // dropping it would turn an invalid sum into a plausible one.
  const Case cases[] = {
      {0.0f, &ug_adder2::SumInputs},
      {0.05f, &ug_adder2::SumInputsPlusConstant},
      {std::numeric_limits<float>::quiet_NaN(), &ug_adder2::SumInputsPlusConstant}};
  for (const Case& c : cases) {
    AdderGraph g;
    g.AddSource(Ramp, kStateStreaming);
    g.AddSource([&c](std::int64_t) { return c.staticValue; }, kStateOneOff);
    g.Run(1);
    SCOPED_TRACE(c.staticValue);
    EXPECT_TRUE(g.Uses(c.expected));
    EXPECT_EQ(g.sink->states, (std::vector<StateChange>{{0, 0, kStateStreaming}}));
    // NaN is unequal even to itself, so comparing samples would fail on correct output. For this
    // case the choice of loop and the state are the whole check.
    if (std::isnan(c.staticValue)) continue;
    for (std::int64_t t = 0; t < kBlock; ++t)
      EXPECT_FLOAT_EQ(g.heard[static_cast<std::size_t>(t)], Ramp(t) + c.staticValue);
  }
}

TEST(AdderTest, InputThatStopsStreamingMidBlockIsFoldedIntoTheConstant) {
  AdderGraph g;
  g.AddSource(Ramp, kStateStreaming);
  UPlug* second = g.AddSource(Wave, kStateStreaming);
  g.Announce(second, kStateOneOff, 37);  // from sample 37 on it holds its value
  g.Run(1);

  // The second source keeps writing, but once it is static the adder holds its value at 37.
  for (std::int64_t t = 0; t < kBlock; ++t) {
    // The change takes effect on sample 37 itself: sample 36 still uses Wave(36), while samples 37
    // to 95 all use Wave(37).
    const float expected = Ramp(t) + (t < 37 ? Wave(t) : Wave(37));
    EXPECT_FLOAT_EQ(g.heard[static_cast<std::size_t>(t)], expected) << t;
  }
  EXPECT_TRUE(g.Uses(&ug_adder2::SumInputsPlusConstant));
}

// Voices starting and ending in any order, as a voice sum sees them: each change updates only
// its own input, and the sum stays exact: streaming inputs sample by sample, static ones at the
// value they held when they stopped.
TEST(AdderTest, InputsStartingAndStoppingInAnyOrderKeepTheSumExact) {
  AdderGraph g;
  constexpr std::int32_t kInputs = 6;
  const auto signal = [](std::int32_t i) {
    return [i](std::int64_t t) {
      return 0.1f * std::sin(0.05f * static_cast<float>(t * (i + 1))) + 0.01f * (i + 1);
    };
  };
  struct Change {
    std::int32_t input;
    std::int64_t time;
    std::int32_t state;
  };
  // The first six entries give the starting state of inputs 0 to 5, in that order and at time 0;
  // the setup below indexes them that way. The rest are in time order, which the search for the
  // latest change depends on.
  const std::vector<Change> changes = {
      {0, 0, kStateStreaming},  {1, 0, kStateStreaming},  {2, 0, kStateOneOff},
      {3, 0, kStateStreaming},  {4, 0, kStateOneOff},     {5, 0, kStateStreaming},
      {1, 10, kStateOneOff},    {3, 20, kStateOneOff},    {1, 30, kStateStreaming},
      {0, 40, kStateOneOff},    {5, 50, kStateOneOff},    {2, 60, kStateStreaming},
      {0, 70, kStateStreaming}, {4, 80, kStateStreaming}, {3, 90, kStateStreaming}};
  std::vector<UPlug*> sources;
  for (std::int32_t i = 0; i < kInputs; ++i)
    sources.push_back(g.AddSource(signal(i), changes[static_cast<std::size_t>(i)].state));
  for (std::size_t c = kInputs; c < changes.size(); ++c)
    g.Announce(sources[static_cast<std::size_t>(changes[c].input)], changes[c].state,
               changes[c].time);
  g.Run(1);

  for (std::int64_t t = 0; t < kBlock; ++t) {
    float expected = 0.0f;
    for (std::int32_t i = 0; i < kInputs; ++i) {
      // Never stays null, since each input has an entry at time 0. For input 1 at t = 15 the
      // latest change is the stop at 10, so its value is signal(1)(10); from t = 30 on it streams
      // again.
      const Change* last = nullptr;
      for (const Change& c : changes)
        if (c.input == i && c.time <= t) last = &c;
      expected += signal(i)(last->state == kStateStreaming ? t : last->time);
    }
    EXPECT_NEAR(g.heard[static_cast<std::size_t>(t)], expected, 1e-6f) << t;
  }
  // At the end of the block input 5, stopped at 50, is the only static one left, so the constant
  // is still needed.
  EXPECT_TRUE(g.Uses(&ug_adder2::SumInputsPlusConstant));
}

TEST(AdderTest, AdderWithoutDrivenInputsOutputsZeroAndSleeps) {
  AdderGraph g;
  g.Run(2);
  EXPECT_EQ(g.heard, std::vector<float>(2 * kBlock, 0.0f));
  EXPECT_TRUE(g.adder->IsSleeping());
}

// The loops work in aligned groups of four; none may write outside the range it was given.
TEST(AdderTest, LoopsWriteExactlyTheirRange) {
  AdderGraph g;
  g.AddSource(Ramp, kStateStreaming);
  g.AddSource(Wave, kStateStreaming);
  g.Run(1);
  // The run has filled both input buffers and settled the constant. From here on the loops are
  // called directly on these buffers, without the engine.
  float* out = g.adder->Plug(0)->GetSamplePtr();
  const float* a = g.adder->Plug(1)->GetSamplePtr();
  const float* b = g.adder->Plug(2)->GetSamplePtr();
  using Loop = void (ug_adder2::*)(std::int32_t, std::int32_t);
  const Loop loops[] = {&ug_adder2::SumInputs, &ug_adder2::SumInputsPlusConstant,
                        &ug_adder2::FillConstant};
  // Ramp stays below 0.1 and Wave within -1 and 1, so no sum comes near -7 and an overwritten
  // sample cannot pass for an untouched one.
  const float sentinel = -7.0f;
  for (Loop loop : loops) {
    for (std::int32_t offset : {0, 1, 2, 3, 4, 5}) {
      // Together with the offsets, these counts cover ranges with and without a partial group at
      // either end. Offset 3 with count 9, for example, covers 3 to 11: one single sample, then
      // the groups 4 to 7 and 8 to 11.
      for (std::int32_t count : {1, 2, 3, 4, 5, 7, 8, 9, 13}) {
        // The spare floats behind the block are filled and checked too, so a group that runs past
        // the end of the buffer's block would show.
        std::fill_n(out, kBlock + USampBlock::kSpareFloats, sentinel);
        g.adder->ResetStaticCountdown();
        (g.adder->*loop)(offset, count);
        // SumInputs leaves the constant out, so it counts as 0 there; the other two loops are
        // expected to use the adder's current one.
        const float constant = loop == &ug_adder2::SumInputs ? 0.0f : g.adder->Constant();
        for (std::int32_t i = 0; i < kBlock + USampBlock::kSpareFloats; ++i) {
          const bool inside = i >= offset && i < offset + count;
          const float expected = !inside                            ? sentinel
                                 : loop == &ug_adder2::FillConstant ? constant
                                                                    : a[i] + constant + b[i];
          ASSERT_FLOAT_EQ(out[i], expected)
              << "offset " << offset << " count " << count << " i " << i;
        }
      }
    }
  }
}

// Many inputs are added several to a pass; the sum rounds exactly as the first input plus the
// others one at a time (the last first), so a structure's sound does not move with the pass size.
TEST(AdderTest, ManyInputsRoundAsOneAtATime) {
  AdderGraph g;
  constexpr std::int32_t kInputs = 10;  // two passes of four and one of one
  // Odd inputs are about ten orders of magnitude larger than even ones. Near 1e7 neighbouring
  // floats are 1 apart, so adding 0.001 there is lost, and a different order of addition gives a
  // different sum.
  const auto signal = [](std::int32_t i) {
    return [i](std::int64_t t) {
      return (i % 2 ? 1e7f : 1e-3f) * std::sin(0.3f * static_cast<float>(t + 1) * (i + 1));
    };
  };
  for (std::int32_t i = 0; i < kInputs; ++i) g.AddSource(signal(i), kStateStreaming);
  g.Run(1);
  for (std::int64_t t = 0; t < kBlock; ++t) {
    // Rebuilds the order the adder must keep: input 0 first, then 9, 8 and so on down to 1. The
    // comparison is exact, because a tolerance would hide the very rounding this test is about.
    float expected = signal(0)(t);
    for (std::int32_t i = kInputs - 1; i > 0; --i) expected += signal(i)(t);
    ASSERT_EQ(g.heard[static_cast<std::size_t>(t)], expected) << t;
  }
}

TEST(AdderTest, CombinerIsAnAdderThatStopsPolyphony) {
  ug_voice_combiner combiner;
  EXPECT_TRUE(combiner.Flags().HasAll(DspFlag::adder | DspFlag::polyStop));
  std::unique_ptr<ug_base> made(combiner.Create());
  EXPECT_NE(dynamic_cast<ug_voice_combiner*>(made.get()), nullptr);
  PinList pins;
  combiner.ListInterface(pins);
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_EQ(pins[1].NameRef(), u"In");
  // Masking and comparing with the same value requires both bits, 0x200 and 0x80. Testing for a
  // nonzero result would pass with only one of them set.
  EXPECT_EQ((pins[1].GetFlags().Bits() & 0x280u), 0x280u);
}

}  // namespace
}  // namespace quillon::test
