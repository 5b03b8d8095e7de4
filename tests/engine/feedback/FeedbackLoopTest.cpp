// Loops through feedback delays inside a real structure: sorted without a feedback error and run
// with one internal block of latency; the same loop without the delay is refused. Each voice of a
// polyphonic structure gets its own linked pair.
#include <gtest/gtest.h>

#include "engine/module/FeedbackTrace.h"
#include "engine/feedback/ug_feedback_delay.h"
#include "engine/feedback/ug_feedback_delay_midi.h"
#include "tests/engine/container/ContainerFixture.h"
#include "tests/engine/feedback/FeedbackTestSupport.h"

namespace quillon::test {
namespace {

// Streams (n + 1) / 1000 at sample n of the first block, silence after.
class Burst : public ug_base {
 public:
  Burst() { SetProcessFunction(&Burst::Run); }
  void ListInterface(PinList& pins) override { pins.AudioOut(u"Out", &out_).Default(u"0"); }
  std::int32_t Open() override {
    ug_base::Open();
    Plug(0)->TransmitState(Clock(), kStateStreaming);
    return 0;
  }
  void Run(std::int32_t offset, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int64_t t = Clock() + i;
      out_[offset + i] = t < kTestBlock ? static_cast<float>(t + 1) / 1000.0f : 0.0f;
    }
  }

 private:
  float* out_ = nullptr;
};

// Sends a note at sample 10 and a SysEx at sample 20 of its first block.
class Kick : public ug_base {
 public:
  Kick() { SetProcessFunction(&Kick::Run); }
  void ListInterface(PinList& pins) override { pins.MidiOut(u"MIDI Out", &midiOut_); }
  void Run(std::int32_t, std::int32_t) {
    midiOut_.Send(Clock() + 10, kNote.data(), static_cast<std::int32_t>(kNote.size()));
    midiOut_.Send(Clock() + 20, kSysex.data(), static_cast<std::int32_t>(kSysex.size()));
    SetProcessFunction(&ug_base::SleepProcess);
  }
  static constexpr std::array<std::uint8_t, 3> kNote = {0x90, 64, 90};
  static constexpr std::array<std::uint8_t, 7> kSysex = {0xF0, 0x7D, 1, 2, 3, 4, 0xF7};

 private:
  MidiOutputPin midiOut_;
};

// Records every message it hears and sends it straight on.
class Echo : public ug_base {
 public:
  Echo() { SetProcessFunction(&ug_base::SleepProcess); }
  void ListInterface(PinList& pins) override {
    pins.MidiIn(u"MIDI In");
    pins.MidiOut(u"MIDI Out", &midiOut_);
  }
  void HandleEvent(TimedEvent* e) override {
    if (e->type != UET_EVENT_MIDI) return ug_base::HandleEvent(e);
    const auto* b = static_cast<const std::uint8_t*>(e->PayloadBytes());
    heard.push_back({e->time, {b, b + e->parm2}});
    midiOut_.Send(Clock(), b, e->parm2);
  }
  struct Heard {
    std::int64_t time;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Heard&) const = default;
  };
  std::vector<Heard> heard;

 private:
  MidiOutputPin midiOut_;
};

template <typename M>
M& Adopt(ContainerFixture& f, std::unique_ptr<M> m) {
  M& module = *m;
  f.top->AdoptModule(WithPlugs(std::move(m), f.engine));
  return module;
}

template <typename Sink, typename Out>
std::pair<Sink*, Out*> AdoptPair(ContainerFixture& f) {
  Sink& sink = Adopt(f, std::make_unique<Sink>());
  Out& out = Adopt(f, std::make_unique<Out>());
  Sink::Link(sink, out);
  return {&sink, &out};
}

// burst -> (+) -> thru -> recorder; thru -> feedback delay -> back into (+).
TEST(FeedbackLoop, AnAudioLoopThroughTheDelaySortsAndRepeatsEveryBlock) {
  ContainerFixture f;
  auto& burst = Adopt(f, std::make_unique<Burst>());
  auto& thru = f.Thru();
  auto& recorder = f.Sink();
  auto [sink, out] = AdoptPair<ug_feedback_delay, ug_feedback_delay_out>(f);
  f.Wire(burst, 0, thru, 0);
  f.Wire(*sink, 1, thru, 0);  // drawn from the module's output: starts at the output side
  f.Wire(thru, 1, *sink, 0);
  f.Wire(thru, 1, recorder, 0);
  ASSERT_NO_THROW(f.Start());
  EXPECT_TRUE(sink->Plug(1)->connections.empty());
  EXPECT_GT(out->SortOrder(), thru.SortOrder());
  EXPECT_GT(thru.SortOrder(), sink->SortOrder());
  f.Run(4);

  const auto& heard = recorder.heard[0];
  ASSERT_EQ(heard.size(), 4u * kTestBlock);
  for (std::int32_t n = 0; n < kTestBlock; ++n) {
    ASSERT_EQ(heard[n], static_cast<float>(n + 1) / 1000.0f) << n;
    for (std::int32_t k = 1; k < 4; ++k)
      ASSERT_EQ(heard[k * kTestBlock + n], heard[n]) << "block " << k << " sample " << n;
  }
}

TEST(FeedbackLoop, TheSameLoopWithoutTheDelayIsReportedAsAFeedbackPath) {
  ContainerFixture f;
  auto& burst = Adopt(f, std::make_unique<Burst>());
  auto& thru = f.Thru();
  auto& recorder = f.Sink();
  f.Wire(burst, 0, thru, 0);
  f.Wire(thru, 1, thru, 0);
  f.Wire(thru, 1, recorder, 0);
  try {
    f.top->BuildAndSort();
    FAIL() << "the loop was sorted";
  } catch (const FeedbackTrace& trace) {
    EXPECT_EQ(trace.kind, FeedbackTrace::kFeedbackLoop);
    EXPECT_FALSE(trace.connections.empty());
  }
}

// kick -> echo -> MIDI feedback delay -> back into echo.
TEST(FeedbackLoop, AMidiLoopThroughTheDelayBringsEveryMessageBackOneBlockLater) {
  ContainerFixture f;
  auto& kick = Adopt(f, std::make_unique<Kick>());
  auto& echo = Adopt(f, std::make_unique<Echo>());
  auto [sink, out] = AdoptPair<ug_feedback_delay_midi, ug_feedback_delay_midi_out>(f);
  f.Wire(kick, 0, echo, 0);
  f.Wire(*sink, 1, echo, 0);
  f.Wire(echo, 1, *sink, 0);
  ASSERT_NO_THROW(f.Start());
  f.Run(3);
  const std::vector<std::uint8_t> note(Kick::kNote.begin(), Kick::kNote.end());
  const std::vector<std::uint8_t> sysex(Kick::kSysex.begin(), Kick::kSysex.end());
  const std::vector<Echo::Heard> expected = {{10, note},   {20, sysex}, {106, note},
                                             {116, sysex}, {202, note}, {212, sysex}};
  EXPECT_EQ(echo.heard, expected);
}

// note source -> thru -> feedback delay -> thru2 -> recorder (one for all voices).
TEST(FeedbackLoop, EachVoiceLinksItsOwnSinkAndOutputSide) {
  ContainerFixture f;
  f.top->SetPolyphony(2);
  f.top->SetReserveVoices(1);
  auto& notes = f.Make<TestNoteSource>(u"Test Note Source");
  auto& thru = f.Thru();
  auto& thru2 = f.Thru();
  auto& recorder = f.Sink();
  auto [sink, out] = AdoptPair<ug_feedback_delay, ug_feedback_delay_out>(f);
  f.Wire(notes, 0, thru, 0);
  f.Wire(thru, 1, *sink, 0);
  f.Wire(*out, 1, thru2, 0);
  f.Wire(thru2, 1, recorder, 0);
  ASSERT_NO_THROW(f.Start());
  f.Run(2);

  EXPECT_TRUE(sink->Flags() & DspFlag::perVoice) << "the polyphony marks pass through the pair";
  EXPECT_TRUE(out->Flags() & DspFlag::perVoice);
  ASSERT_EQ(f.top->GetVoiceCount(), 3);
  for (std::int32_t v = 0; v < 3; ++v) {
    const auto sinks = f.Modules<ug_feedback_delay>(*f.top, v);
    const auto outs = f.Modules<ug_feedback_delay_out>(*f.top, v);
    ASSERT_EQ(sinks.size(), 1u) << v;
    ASSERT_EQ(outs.size(), 1u) << v;
    EXPECT_EQ(sinks[0]->Partner(), outs[0]) << v;
    EXPECT_EQ(outs[0]->Partner(), sinks[0]) << v;
    EXPECT_EQ(sinks[0]->VoiceId(), v);
  }
  // Voice v's source gives 0.01 x (v + 1); after one block of delay the recorder hears the sum.
  ASSERT_EQ(recorder.heard[0].size(), 2u * kTestBlock);
  EXPECT_NEAR(recorder.heard[0][kTestBlock + 5], 0.06f, 1e-6f);
}

}  // namespace
}  // namespace quillon::test
