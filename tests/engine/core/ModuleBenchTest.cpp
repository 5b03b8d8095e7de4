/*
 * Drives a small gain module through ModuleBench and checks what the bench recorded of it. A test
 * schedules inputs at absolute sample times, Run advances the clock by a number of samples, and
 * outputs, states, values, MIDI and GUI messages are then read back by pin index. The clock
 * carries on from one Run to the next, so inputs for a second Run are given times past the end of
 * the first.
 */
#include <gtest/gtest.h>

#include "engine/text/FourCC.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {

// Out = In x Gain; Level reports the gain; MIDI notes come back a semitone up; a SysEx message
// asks the GUI for a message box. Static inputs make it go static and sleep.
class Scaler : public ug_base {
 public:
  Scaler() { SetProcessFunction(&Scaler::Multiply); }

  void ListInterface(PinList& pins) override {
    pins.AudioIn(u"In", &in_).Default(u"5");
    pins.FloatIn(u"Gain", &gain_).Default(u"2");
    pins.AudioOut(u"Out", &out_);
    pins.FloatOut(u"Level", &level_);
    pins.MidiIn(u"MIDI In");
    pins.MidiOut(u"MIDI Out", &midiOut_);
  }
  // A new gain is copied to Level and announced first; then a change of either audio factor falls
  // through to the state of Out, because both alter the product.
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) override {
    if (plug->index == 1) {
      level_ = gain_;
      SendPinValue(time, Plug(3));
    }
    SetProcessFunction(&Scaler::Multiply);
    if (Plug(0)->streamState == kStateStreaming) {
      Plug(2)->TransmitState(time, kStateStreaming);
    } else {
      Plug(2)->TransmitState(time, kStateOneOff);
      OutputsGoingStatic();
    }
  }
  // The payload is copied, parm2 bytes long, so the note can be changed without touching the
  // event. {0x90, 60, 100} leaves as {0x90, 61, 100}.
  void HandleEvent(TimedEvent* e) override {
    if (e->type == UET_EVENT_MIDI) {
      std::vector<std::uint8_t> bytes(
          static_cast<const std::uint8_t*>(e->PayloadBytes()),
          static_cast<const std::uint8_t*>(e->PayloadBytes()) + e->parm2);
      if (bytes[0] == 0xF0) {
        MessageBoxToGui(u"sysex", 0);
      } else {
        ++bytes[1];
        midiOut_.Send(e->time, bytes.data(), static_cast<std::int32_t>(bytes.size()));
      }
    }
    ug_base::HandleEvent(e);
  }
  void Multiply(std::int32_t offset, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) out_[offset + i] = in_[offset + i] * gain_;
  }

 private:
  float* in_ = nullptr;
  float* out_ = nullptr;
  float gain_ = 0;
  float level_ = 0;
  MidiOutputPin midiOut_;
};

TEST(ModuleBench, CapturesOutputsStatesValuesMidiMessagesAndSleep) {
  ModuleBench bench(std::make_unique<Scaler>());
  // Indices follow the order in ListInterface: 0 In, 1 Gain, 2 Out, 3 Level, 4 MIDI In, 5 MIDI
  // Out.
  ASSERT_EQ(bench.Module().Plugs().size(), 6u);
  bench.Run(300);  // defaults: In 5 V (0.5), Gain 2

  const auto& out = bench.Output(2);
  ASSERT_EQ(out.size(), 300u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(out[i], 1.0f) << i;
  EXPECT_TRUE(bench.IsSleeping());
  EXPECT_EQ(bench.SleepingSince(), 288);  // one real sample, a block of copies, then asleep

  std::vector<float> ramp(100);
  for (int i = 0; i < 100; ++i) ramp[i] = 0.01f * i;
  // The first Run ended at 300 and the next covers 300 to 419, so each time below falls inside it.
  bench.SetStreaming(0, ramp, 300);
  bench.SetValueText(1, "3", 350);
  bench.SendMidi(4, {0x90, 60, 100}, 400);
  bench.SendMidi(4, {0xF0, 0x01, 0xF7}, 410);
  bench.Run(120);

  EXPECT_FALSE(bench.IsSleeping());
  EXPECT_FALSE(bench.SleepingSince());
  for (int i = 0; i < 100; ++i)
    ASSERT_FLOAT_EQ(bench.Output(2)[300 + i], ramp[i] * (i < 50 ? 2.0f : 3.0f)) << i;
  // The gain change at 350 transmits streaming again, but a repeated streaming state adds no
  // entry.
  EXPECT_EQ(bench.States(2),
            (std::vector<StateAnnouncement>{{0, kStateOneOff}, {300, kStateStreaming}}));
  const auto levels = bench.Values(3);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].time, 0);
  EXPECT_EQ(levels[0].AsFloat(), 2.0f);
  EXPECT_EQ(levels[1].time, 350);
  EXPECT_EQ(levels[1].AsFloat(), 3.0f);
  EXPECT_EQ(bench.Midi(5), (std::vector<SentMidi>{{400, {0x90, 61, 100}}}));
  const auto messages = bench.GuiMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, MakeFourCC("mbox"));
}

TEST(ModuleBench, StaticInputChangesArriveAtTheirSampleAndWakeTheModule) {
  ModuleBench bench(std::make_unique<Scaler>(), {48000.0f, 64});
  bench.SetStatic(0, 0.25f, 0);
  bench.Run(200);
  EXPECT_TRUE(bench.IsSleeping());
  // Ten samples into the second Run: the sleeping module's output must hold 0.25 x 2 = 0.5 through
  // sample 209.
  bench.SetStatic(0, -0.5f, 210);
  bench.Run(100);
  const auto& out = bench.Output(2);
  EXPECT_EQ(out[209], 0.5f);
  EXPECT_EQ(out[210], -1.0f);
  EXPECT_EQ(out[299], -1.0f);
  EXPECT_EQ(bench.States(2),
            (std::vector<StateAnnouncement>{{0, kStateOneOff}, {210, kStateOneOff}}));
}

}  // namespace
}  // namespace quillon::test
