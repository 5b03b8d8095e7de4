/*
 * Tests the two halves of a feedback delay, a sink that takes the signal in and an output side
 * that gives it out one block of 96 samples later, for audio and for MIDI. DelayPair puts the sink
 * under a bench, links an output side to it and adds a reader that records what leaves. A signal
 * goes from the bench into the sink, over the link to the output side and by a wire to the reader,
 * so an expected time is the input time plus 96.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/feedback/ug_feedback_delay.h"
#include "engine/feedback/ug_feedback_delay_midi.h"
#include "engine/module/DspFactory.h"
#include "tests/engine/core/ProbeModule.h"
#include "tests/engine/feedback/FeedbackTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {

// The sink under a bench; its output side and a reader of the output side's outputs run in the
// same engine, the output side first (a source), the reader next, the bench's modules after.
template <typename Sink, typename Out>
struct DelayPair {
  // The steps depend on each other: the engine must run before the output side and the reader can
  // join it, and the two halves are linked before the output side opens. Higher sort orders run
  // first, so 10 precedes 5.
  explicit DelayPair(ModuleBench::Options options = {})
      : bench(std::make_unique<Sink>(), options), sink(static_cast<Sink&>(bench.Module())) {
    bench.Run(0);  // starts the engine
    out = WithPlugs(std::make_unique<Out>(), bench.Engine());
    reader.SetAudioMaster(&bench.Engine());
    Sink::Link(sink, *out);
    out->SetSortOrder(10);
    reader.SetSortOrder(5);
    out->Open();
    reader.Open();
  }
  // Declared first because sink refers to the module it holds, and because members are destroyed
  // in reverse: the reader and the output side go while the engine still exists.
  ModuleBench bench;
  Sink& sink;
  std::unique_ptr<Out> out;
  ProbeModule reader;
};

using AudioPair = DelayPair<ug_feedback_delay, ug_feedback_delay_out>;
using MidiPair = DelayPair<ug_feedback_delay_midi, ug_feedback_delay_midi_out>;

// Both casts are tried on each module, so an id that made the other kind of sink would fail as
// well.
TEST(FeedbackDelay, BothModuleTypesMakeTheirSinks) {
  for (const auto& [id, isAudio] :
       {std::pair{u"Feedback Delay", true}, {u"Feedback Delay - MIDI", false}}) {
    const DspFactory make = DspFactoryTable::Find(id);
    ASSERT_NE(make, nullptr);
    std::unique_ptr<ug_base> m(make());
    EXPECT_EQ(dynamic_cast<ug_feedback_delay*>(m.get()) != nullptr, isAudio);
    EXPECT_EQ(dynamic_cast<ug_feedback_delay_midi*>(m.get()) != nullptr, !isAudio);
  }
}

TEST(FeedbackDelay, DelayTimeOutReadsTheBlockLengthInMillisecondsAsVolts) {
  struct Case {
    float rate;
    float expected;  // 96 x 100 / rate
  };
  // At 48000 a block lasts 2 ms, which is 2 volts and a sample value of 0.2; at 44100 it lasts
  // 2.177 ms, a value of about 0.2177.
  for (const Case c : {Case{48000.0f, 0.2f}, {44100.0f, 9600.0f / 44100.0f}}) {
    ModuleBench bench(std::make_unique<ug_feedback_delay_out>(), {.sampleRate = c.rate});
    bench.Run(300);
    const auto& delay = bench.Output(2);
    for (std::size_t i = 0; i < delay.size(); ++i) ASSERT_EQ(delay[i], c.expected) << i;
    EXPECT_TRUE(bench.IsSleeping()) << "one block of the constant, then asleep";
  }
  EXPECT_NEAR(FeedbackDelayTimeValue(96, 44100.0f) * 10.0f, 2.177f, 0.0005f);
}

TEST(FeedbackDelay, SampleNOfBlockKLeavesTheOutputSideAtSampleNOfBlockKPlusOne) {
  AudioPair p;
  UPlug* in = p.reader.AddPin(kDirIn, kDtAudio);
  p.reader.Connect(p.out->Plug(1), in);
  std::vector<float> read;
  p.reader.onProcess = [&](ProbeModule& m, std::int32_t offset, std::int32_t count) {
    const float* s = m.Plug(0)->GetSamplePtr();
    read.insert(read.end(), s + offset, s + offset + count);
  };
  // Four blocks of a sine with a period of about 126 samples. That is no match for the block of
  // 96, so a signal late by some other number of blocks would not pass. The fifth block of the run
  // lets the last one come out.
  std::vector<float> fed(96 * 4);
  for (std::size_t i = 0; i < fed.size(); ++i) fed[i] = std::sin(0.05f * static_cast<float>(i));
  p.bench.SetStreaming(0, fed, 0);
  p.bench.Run(96 * 5);
  ASSERT_EQ(read.size(), 96u * 5);
  for (std::size_t i = 0; i < fed.size(); ++i) ASSERT_EQ(read[i + 96], fed[i]) << i;
}

// Each state that is passed on moves by 96: 100 becomes 196, 300 becomes 396, 500 becomes 596 and
// 700 becomes 796. The constant at 200 equals the one before it and leaves no trace.
TEST(FeedbackDelay, InputStatesReachTheOutputSideOneBlockLaterAndARepeatedConstantIsQuiet) {
  AudioPair p;
  UPlug* in = p.reader.AddPin(kDirIn, kDtAudio);
  p.reader.Connect(p.out->Plug(1), in);
  p.bench.SetStatic(0, 0.3f, 100);
  p.bench.SetStatic(0, 0.3f, 200);  // the same value again: nothing passed on
  p.bench.SetStatic(0, 0.4f, 300);
  p.bench.SetStreaming(0, {0.1f, 0.2f}, 500);
  p.bench.SetStatic(0, 0.4f, 700);  // same value, but after streaming: passed on
  p.bench.Run(1000);
  std::vector<StateChange> later;
  for (const auto& s : p.reader.states)
    if (s.time > 0) later.push_back(s);
  // The bench's default of 0 at time 0 arrives at 96.
  const std::vector<StateChange> expected = {
      {96, 0, 1}, {196, 0, 1}, {396, 0, 1}, {596, 0, 2}, {796, 0, 1}};
  EXPECT_EQ(later, expected);
}

TEST(FeedbackDelay, AStaticInputLetsTheSinkSleepAfterOneMoreBlock) {
  AudioPair p;
  p.bench.SetStatic(0, 0.25f, 0);
  p.bench.Run(96 * 4);
  EXPECT_TRUE(p.bench.IsSleeping());
  // The first and the last sample of the block: the constant must have filled it before the sink
  // went to sleep.
  EXPECT_EQ(p.out->OutputSamples()[0], 0.25f);
  EXPECT_EQ(p.out->OutputSamples()[95], 0.25f);
}

// A sink without a partner has nowhere to copy to and must still run; its streaming input keeps it
// awake.
TEST(FeedbackDelay, AnUnlinkedSinkRunsWithoutCopying) {
  ModuleBench bench(std::make_unique<ug_feedback_delay>());
  bench.SetStreaming(0, {0.5f, 0.25f}, 10);
  bench.Run(300);
  EXPECT_FALSE(bench.IsSleeping());
}

TEST(FeedbackDelayMidi, MessagesLeaveTheOutputSideOneBlockLaterWithLongSysExWhole) {
  MidiPair p;
  UPlug* in = p.reader.AddPin(kDirIn, kDtMidi);
  p.reader.Connect(p.out->Plug(1), in);
  std::vector<SentMidi> got;
  p.reader.onEvent = [&](ProbeModule&, const TimedEvent& e) {
    if (e.type != UET_EVENT_MIDI) return;
    const auto* b = static_cast<const std::uint8_t*>(e.PayloadBytes());
    // The bytes are copied out here because they are compared after the run, when the event is
    // over.
    got.push_back({e.time, {b, b + e.parm2}});
  };
  const std::vector<std::uint8_t> note = {0x90, 60, 100};
  const std::vector<std::uint8_t> sysex = {0xF0, 0x7E, 0x7F, 0x08, 0x02,
                                           0x00, 0x01, 0x3C, 0x40, 0xF7};
  p.bench.SendMidi(0, note, 130);
  p.bench.SendMidi(0, sysex, 150);
  p.bench.Run(500);
  // 130 + 96 = 226 and 150 + 96 = 246; the SysEx of ten bytes arrives as one message.
  const std::vector<SentMidi> expected = {{226, note}, {246, sysex}};
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(p.bench.IsSleeping()) << "the MIDI sink never processes samples";
}

}  // namespace
}  // namespace quillon::test
