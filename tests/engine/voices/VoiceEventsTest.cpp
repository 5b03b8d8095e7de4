// What the voices send: note events to the note source, Voice/Active, VirtualVoiceId and Gate
// values, voice end and pending starts; and outside keys and voice numbers that are out of range.
#include <gtest/gtest.h>

#include "tests/engine/voices/VoiceFixture.h"

namespace quillon::test {
namespace {

// Both notes fall at sample 0, so the cut is dated 0 + 1: at 0 it would share its date with the
// note on it has to follow. The note off, Active 0 and Gate 0 of voice 0 all carry that 1, while
// the second note starts on voice 1 at 0.
TEST(VoiceEvents, HardStealOfANoteStruckThisSampleCutsItOneSampleLater) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(2, 0);
  s.NoteOn(0, 60, 100, kHardSteal, -1);
  s.NoteOn(0, 60, 80, kHardSteal, -1);
  EXPECT_EQ(s.Describe(), "60x 60");
  EXPECT_EQ(s.GetVoice(0).releaseTime, 1);
  // A fresh voice is told Active 1; a free voice takes over: Active 0.
  const std::vector<ControlValue> cut = {
      {0, 'a', 1}, {0, 'k', 60}, {0, 'g', 1}, {1, 'a', 0}, {1, 'g', 0}};
  EXPECT_EQ(s.TakeControls(0), cut);
  const std::vector<NoteEvent> first = {{0, kEventNoteOn, 60 << 14, 60, 100},
                                        {1, kEventNoteOff, 0, 60, 0}};
  EXPECT_EQ(s.TakeNotes(0), first);
  const std::vector<NoteEvent> second = {{0, kEventNoteOn, 60 << 14, 60, 80}};
  EXPECT_EQ(s.TakeNotes(1), second);
  // The voice stores velocity as a fraction of 128, here 0.625, while the note event above carries
  // the raw 80.
  EXPECT_FLOAT_EQ(s.GetVoice(1).velocity, 80 / 128.0f);
}

// With one voice the second note can't start: NoteOn returns null, velocity 90 is kept as pending
// for the key, and the note starts once the voice has been freed and the note source has answered
// the pending-note event.
TEST(VoiceEvents, AVictimWithoutAFreeVoiceGetsActiveMinusOneAndThePendingNoteStartsLater) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(1, 0);
  s.NoteOn(0, 60, 100, kSoftSteal, -1);
  s.TakeControls(0);
  EXPECT_EQ(s.NoteOn(10, 62, 90, kSoftSteal, -1), nullptr);
  const std::vector<ControlValue> stolen = {{10, 'a', -1}, {10, 'g', 0}};
  EXPECT_EQ(s.TakeControls(0), stolen);
  EXPECT_EQ(s.PendingVelocity(62), 90);

  // Moves the engine's clock to 192, while the voice events below are dated 40 and 150. The
  // pending note is dated by the clock, not by the 150 at which the voice falls free.
  fx.engine.Process(192);
  s.DeactivateVoice(40, 0);  // the monitor heard silence: Active 0, cut
  s.SuspendVoice(150, 0);    // later: free, and the pending note is asked for
  s.DeliverAll();
  EXPECT_EQ(s.Describe(), "62");
  EXPECT_EQ(s.PendingVelocity(62), 0);
  auto* source = dynamic_cast<FakeNoteSource*>(s.GetVoice(0).noteSource);
  EXPECT_EQ(source->pendingStarts, 1);
  const auto controls = s.TakeControls(0);
  // Four values in all: the suspend at 150 sends none of its own.
  ASSERT_EQ(controls.size(), 4u);
  EXPECT_EQ(controls[0], (ControlValue{40, 'a', 0}));
  // Started at the end of the engine's sub-block, on a free voice: Active back to 1.
  const std::int64_t at = fx.engine.SubBlockEndClock();
  EXPECT_EQ(at, 192);
  EXPECT_EQ(controls[1], (ControlValue{at, 'a', 1}));
  EXPECT_EQ(controls[2], (ControlValue{at, 'k', 62}));
  EXPECT_EQ(controls[3], (ControlValue{at, 'g', 1}));
  // DeliverAll has already moved earlier events into the source's log, so the note just started is
  // the last entry, not the only one.
  EXPECT_EQ(s.TakeNotes(0).back(), (NoteEvent{at, kEventNoteOn, 62 << 14, 62, 90}));
}

// Built by hand and not with BuildPolyphonic, because osc has to be in voice 0 before the voices
// are made and opened.
TEST(VoiceEvents, VoiceEndEventsActOnlyOnceTheVoiceIsReleased) {
  EngineFixture fx;
  TestStructure s(fx);
  auto& source = s.Adopt(std::make_unique<FakeNoteSource>());
  auto& osc = s.Adopt(std::make_unique<CloneableModule>());
  osc.AddFlags(DspFlag::perVoice);
  s.SetPolyphony(1);
  s.SetReserveVoices(0);
  s.CreateVoices();
  s.OpenVoices(&fx.engine, true);
  s.AttachControlRecorders();

  s.NoteOn(0, 60, 64, kSoftSteal, -1);
  s.DeactivateVoice(5, 0);
  s.SuspendVoice(6, 0);
  EXPECT_EQ(s.Describe(), "60") << "a held voice ignores both";
  s.NoteOff(10, 60, 0.0f, kSoftSteal);
  // After the note off the silence event alone frees the voice; no cut has to come first.
  s.SuspendVoice(20, 0);
  EXPECT_EQ(s.Describe(), "f");
  EXPECT_TRUE(osc.IsSuspended());
  EXPECT_FALSE(source.IsSuspended()) << "note sources are never suspended";
  s.NoteOn(30, 64, 64, kSoftSteal, -1);
  EXPECT_FALSE(osc.IsSuspended()) << "a note on a free voice resumes its modules";
}

// Without runsEarly the event goes to the parameter setter. Had it gone to the note source,
// TakeNotes would deliver it, the fake source would start key 61 and a third note event would
// appear.
TEST(VoiceEvents, APendingNoteIsAskedOfTheParameterSetterWhenTheNoteSourceIsNotMidiDriven) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(1, 0, kMidiToCvFlags.Without(DspFlag::runsEarly));
  s.NoteOn(0, 60, 64, kSoftSteal, -1);
  s.NoteOn(0, 61, 64, kSoftSteal, -1);
  s.NoteOff(5, 60, 0.0f, kSoftSteal);
  s.SuspendVoice(10, 0);
  const TimedEvent* e = s.setter.EarliestEvent();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, kEventPendingNoteOrState);
  EXPECT_EQ(s.TakeNotes(0).size(), 2u) << "nothing posted to the note source but the notes";
}

TEST(VoiceEvents, TuningAndAftertouchReachTheVoiceOfTheirKey) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(2, 0);
  s.NoteOn(0, 60, 64, kSoftSteal, -1);
  s.NoteOn(0, 62, 64, kSoftSteal, -1);
  s.TakeNotes(0);
  s.TakeNotes(1);
  // Key 60 plays on voice 0, so both events land there with the value first and the key second;
  // the one for key 70 finds no voice and is dropped.
  s.OnTuningChanged(5, 60, 12345);
  s.PostEventToKeyVoice(6, 60, 33);
  s.PostEventToKeyVoice(7, 70, 33);  // no voice plays 70
  const std::vector<NoteEvent> expected = {{5, kEventTuningChange, 12345, 60, 0},
                                           {6, kEventAftertouch, 33, 60, 0}};
  EXPECT_EQ(s.TakeNotes(0), expected);
  EXPECT_TRUE(s.TakeNotes(1).empty());

  s.ClearVoiceKeyOfModule(s.GetVoice(1).noteSource);
  EXPECT_EQ(s.GetVoice(1).key, 0);
}

TEST(VoiceEvents, KeysAndVoiceNumbersOutOfRangeChangeNothing) {
  const std::vector<std::pair<const char*, std::function<void(TestStructure&)>>> calls = {
      {"note on 128", [](auto& s) { EXPECT_EQ(s.NoteOn(1, 128, 64, kSoftSteal, -1), nullptr); }},
      {"note on -1", [](auto& s) { EXPECT_EQ(s.NoteOn(1, -1, 64, kSoftSteal, -1), nullptr); }},
      {"mono note on 1000", [](auto& s) { s.NoteOn(1, 1000, 64, 0x304, -1); }},
      {"note off 128", [](auto& s) { s.NoteOff(1, 128, 0.0f, kSoftSteal); }},
      {"mono note off -7", [](auto& s) { s.NoteOff(1, -7, 0.0f, 0x304); }},
      {"release 200", [](auto& s) { EXPECT_EQ(s.ReleaseVoiceForKey(1, 200), -1); }},
      {"key-up 128", [](auto& s) { s.VoiceNoteOff(1, 128, 0x304); }},
      {"cut 300", [](auto& s) { s.CutVoicesOfKey(1, 300); }},
      {"aftertouch 500", [](auto& s) { s.PostEventToKeyVoice(1, 500, 1); }},
      {"pedal-held 400", [](auto& s) { s.MarkPedalHeldForKey(1, 400); }},
      {"silent voice 9", [](auto& s) { s.SuspendVoice(1, 9); }},
      {"silent voice -1", [](auto& s) { s.SuspendVoice(1, -1); }},
      {"cut voice 99", [](auto& s) { s.DeactivateVoice(1, 99); }},
  };
  // Each row gets a fresh engine and structure, so a row that does change something can't affect
  // the next. Both logs are emptied before the call, so whatever it posts shows up.
  for (const auto& [name, call] : calls) {
    EngineFixture fx;
    TestStructure s(fx);
    s.BuildPolyphonic(2, 0);
    s.NoteOn(0, 60, 64, kSoftSteal, -1);
    s.TakeNotes(0);
    s.TakeControls(0);
    call(s);
    EXPECT_EQ(s.Describe(), "60 -") << name;
    EXPECT_EQ(s.LastKey(), 60) << name;
    EXPECT_TRUE(s.IsKeyDown(60)) << name;
    EXPECT_TRUE(s.TakeNotes(0).empty()) << name;
    EXPECT_TRUE(s.TakeControls(0).empty()) << name;
  }
}

// Index 99 with three voices gives voice 2. Velocity 300 is limited to 127, not masked, which
// would give 300 & 127 = 44.
TEST(VoiceEvents, AVoiceIndexBeyondTheVoicesMeansTheLastAndVelocityIsKeptToSevenBits) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(3, 0);
  EXPECT_EQ(s.NoteOn(0, 36, 300, -1, 99), &s.GetVoice(2));
  const std::vector<NoteEvent> expected = {{0, kEventNoteOn, 36 << 14, 36, 127}};
  EXPECT_EQ(s.TakeNotes(2), expected);
}

}  // namespace
}  // namespace quillon::test
