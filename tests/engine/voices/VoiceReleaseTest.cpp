// Note-off: mono hand-over with each priority, the hold pedal, all notes off, releasing and
// cutting the voices of a key.
#include <gtest/gtest.h>

#include "tests/engine/voices/VoiceFixture.h"

namespace quillon::test {
namespace {

// Checks what a key-up, a pedal-up, all notes off and a cut do to the voices of a structure. The
// scenario table compares the state of the voices after each step; the plain tests below it call
// the structure directly and compare the note events, controls and listener calls, which the state
// text does not show. Taking a voice's events or controls also empties its record, so a test that
// takes them early sees only what came later.
constexpr std::int32_t Mono(std::int32_t priority, std::int32_t low = kMonoLegato) {
  // The priority sits above the low byte, so a low part under 256 cannot disturb it: priority 2
  // with low part 5 would give 2 * 256 + 5 = 517.
  return (priority << 8) + low;
}

class NoteRelease : public testing::TestWithParam<NoteScenario> {};

TEST_P(NoteRelease, LeavesTheVoicesOfEachRow) { PlayScenario(GetParam()); }

// After the mode come the polyphony and the reserve voices, then steps of time, action, key,
// velocity and the voices expected afterwards. In that text r marks a released voice, p one kept
// by the pedal, x one cut, f one that has ended and - one that never sounded. With high priority,
// 40 struck under 50 leaves "50"; 50 going up gives "40", as 40 is still down; only the last
// key-up gives "40r".
const NoteScenario kReleaseScenarios[] = {
    {"MonoLowPriorityIgnoresHigherKeysAndHandsOverUpwards",
     Mono(kPriorityLow),
     1,
     0,
     {
         {0, 'n', 40, 64, "40"},
         {10, 'n', 50, 64, "40"},  // 40 is lower and down: 50 does not sound
         {20, 'o', 40, 0, "50"},
         {30, 'o', 50, 0, "50r"},
     }},
    {"MonoHighPriorityIgnoresLowerKeysAndHandsOverDownwards",
     Mono(kPriorityHigh, kMonoRetrigger),
     1,
     0,
     {
         {0, 'n', 50, 64, "50"},
         {10, 'n', 40, 64, "50"},
         {20, 'o', 50, 0, "40"},
         {30, 'o', 40, 0, "40r"},
     }},
    {"MonoLastPriorityWalksBackThroughTheKeysStillDown",
     Mono(kPriorityLast),
     1,
     0,
     {
         {0, 'n', 60, 64, "60"},
         {10, 'n', 64, 64, "64"},
         {20, 'n', 67, 64, "67"},
         {30, 'o', 67, 0, "64"},
         {40, 'o', 64, 0, "60"},
         {50, 'o', 60, 0, "60r"},
     }},
    {"MonoLastPriorityIgnoresReleasingAKeyThatIsNotTheNewest",
     Mono(kPriorityLast, kMonoRetrigger),
     1,
     0,
     {
         {0, 'n', 60, 64, "60"},
         {10, 'n', 64, 64, "64"},
         {20, 'n', 67, 64, "67"},
         {30, 'o', 60, 0, "67"},
         {40, 'o', 67, 0, "64"},
         {50, 'o', 64, 0, "64r"},  // 60 went up meanwhile: no hand-over
     }},
    {"MonoWithoutPriorityNeverHandsOver",
     Mono(kPriorityOff),
     1,
     0,
     {
         {0, 'n', 60, 64, "60"},
         {10, 'n', 64, 64, "64"},
         {20, 'o', 64, 0, "64r"},
     }},
    {"HoldPedalKeepsReleasedNotesUntilItGoesUp",
     kSoftSteal,
     3,
     0,
     {
         {0, 'n', 60, 64, "60 - -"},
         {5, 'P', 0, 0, "60 - -"},
         {10, 'o', 60, 0, "60p - -"},
         {20, 'n', 64, 64, "60p 64 -"},
         {30, 'p', 0, 0, "60r 64 -"},
         {40, 'P', 0, 0, "60r 64 -"},
         {50, 'o', 64, 0, "60r 64p -"},
         // All notes off releases every voice whatever the pedal, the never sounded one too.
         {60, 'A', 0, 0, "60r 64r 0r"},
     }},
    {"AllNotesOffDropsTheNotesWaitingForAVoice",
     kSoftSteal,
     1,
     0,
     {
         {0, 'n', 60, 64, "60"},
         {10, 'n', 64, 64, "60x"},  // 64 waits for the cut voice
         {20, 'A', 0, 0, "60x"},
         {30, 'S', 0, 0, "f"},  // the voice ends and nothing starts on it: 64's key-up never came
     }},
};

// The table's tests run as Scenarios/NoteRelease, which keeps them apart from the plain
// NoteRelease tests below.
INSTANTIATE_TEST_SUITE_P(Scenarios, NoteRelease, testing::ValuesIn(kReleaseScenarios),
                         ScenarioName());

TEST(NoteRelease, MonoHandOverIsLegatoWithoutANoteOffForTheKeyLeft) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(1, 0);
  const std::int32_t mode = Mono(kPriorityLow);
  s.NoteOn(0, 40, 100, mode, -1);
  // The voice is answered although 50 does not sound yet, so a non-null answer does not mean that
  // the key took the voice.
  EXPECT_EQ(s.NoteOn(10, 50, 90, mode, -1), &s.GetVoice(0));
  s.NoteOff(20, 40, 0.0f, mode);
  s.NoteOff(30, 50, 0.0f, mode);
  // Key 50 starts at 20, when 40 goes up, with its own velocity 90 and not the 100 of 40. The only
  // note-off is for 50, the last key down.
  const std::vector<NoteEvent> expected = {
      {0, kEventNoteOn, 40 << 14, 40, 100},
      {20, kEventNoteOn, 50 << 14, 50, 90},
      {30, kEventNoteOff, 0, 50, 0},
  };
  EXPECT_EQ(s.TakeNotes(0), expected);
  // The hand-over sends the key and the gate again but not 'a', which was set once at time 0.
  const std::vector<ControlValue> controls = {{0, 'a', 1},   {0, 'k', 40}, {0, 'g', 1},
                                              {20, 'k', 50}, {20, 'g', 1}, {30, 'g', 0}};
  EXPECT_EQ(s.TakeControls(0), controls);
}

// The flag of the second note follows the mode, true for retrigger and false for legato, while the
// hand-over back to 60 at time 20 carries false in both.
TEST(NoteRelease, RetriggerIsToldToTheListenerForNewNotesButNotForHandOvers) {
  struct Case {
    std::int32_t low;
    std::vector<VoiceParameterCall> calls;
  };
  for (const Case& c : {Case{kMonoRetrigger, {{0, 60, true}, {10, 64, true}, {20, 60, false}}},
                        Case{kMonoLegato, {{0, 60, true}, {10, 64, false}, {20, 60, false}}}}) {
    EngineFixture fx;
    TestStructure s(fx);
    s.BuildPolyphonic(1, 0, kMidiToCvFlags.Without(DspFlag::runsEarly));  // not a MIDI note source
    // Without the listener attached, the lists of calls compared below would mean nothing, so the
    // test stops here.
    ASSERT_EQ(s.Listener(), &s.listener);
    const std::int32_t mode = Mono(kPriorityLast, c.low);
    s.NoteOn(0, 60, 64, mode, -1);
    s.NoteOn(10, 64, 64, mode, -1);
    s.NoteOff(20, 64, 0.0f, mode);
    EXPECT_EQ(s.listener.calls, c.calls) << c.low;
  }
}

TEST(NoteRelease, KeyUpBookkeepingOfAMonoVoiceHandsOverWithoutANoteOnEvent) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(1, 0, kMidiToCvFlags.Without(DspFlag::runsEarly));
  const std::int32_t mode = Mono(kPriorityHigh, kMonoRetrigger);
  s.NoteOn(0, 50, 64, mode, -1);
  s.NoteOn(10, 60, 64, mode, -1);
  // Drops what the two strikes recorded, so that the checks below see the hand-over alone.
  s.TakeNotes(0);
  s.TakeControls(0);
  // Called directly instead of through NoteOff: the voice moves to 50 and its key and gate are
  // sent, but no note event is recorded, and the listener is told true where a hand-over through
  // NoteOff tells it false.
  s.VoiceNoteOff(20, 60, mode);
  EXPECT_EQ(s.Describe(), "50");
  EXPECT_TRUE(s.IsKeyDown(50));
  EXPECT_FALSE(s.IsKeyDown(60));
  EXPECT_EQ(s.LastKey(), 50);
  EXPECT_TRUE(s.TakeNotes(0).empty());
  const std::vector<ControlValue> controls = {{20, 'k', 50}, {20, 'g', 1}};
  EXPECT_EQ(s.TakeControls(0), controls);
  EXPECT_EQ(s.listener.calls.back(), (VoiceParameterCall{20, 50, true}));
}

TEST(NoteRelease, PedalReleaseSendsGateZeroAndANoteOffAtThePedalTime) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(2, 0);
  s.NoteOn(0, 60, 64, kSoftSteal, -1);
  s.SetHoldPedal(5, true);
  s.NoteOff(10, 60, 0.0f, kSoftSteal);
  s.SetHoldPedal(30, false);
  // Nothing is sent at 10, when the key goes up under the pedal; the gate falls at 30 with the
  // pedal.
  const std::vector<ControlValue> controls = {{0, 'a', 1}, {0, 'k', 60}, {0, 'g', 1}, {30, 'g', 0}};
  EXPECT_EQ(s.TakeControls(0), controls);
  const std::vector<NoteEvent> notes = {{0, kEventNoteOn, 60 << 14, 60, 64},
                                        {30, kEventNoteOff, 0, 60, 0}};
  EXPECT_EQ(s.TakeNotes(0), notes);
  // Released voices are scored for stealing by the time since their release, so that time has to
  // count from the pedal at 30 and not from the key-up at 10.
  EXPECT_EQ(s.GetVoice(0).releaseTime, 30);
}

TEST(NoteRelease, ReleaseVoiceForKeyAnswersTheVoiceOrMinusOneAndCancelsAPendingNote) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(1, 0);
  s.NoteOn(0, 60, 64, kSoftSteal, -1);
  // The one voice is cut for 62 (struck this sample too), which waits for it.
  EXPECT_EQ(s.NoteOn(0, 62, 64, kSoftSteal, -1), nullptr);
  EXPECT_EQ(s.PendingVelocity(62), 64);
  // No voice plays 62 yet, hence -1, but the call still clears its pending velocity; 0 stands for
  // nothing pending.
  EXPECT_EQ(s.ReleaseVoiceForKey(5, 62), -1);
  EXPECT_EQ(s.PendingVelocity(62), 0);
  s.SuspendVoice(20, 0);
  s.DeliverAll();
  EXPECT_EQ(s.Describe(), "f") << "the cancelled note does not start";
  s.NoteOn(30, 64, 64, kSoftSteal, -1);
  EXPECT_EQ(s.ReleaseVoiceForKey(40, 64), 0);
  // Key -1 still answers voice 0, although its note was released one sample before.
  EXPECT_EQ(s.ReleaseVoiceForKey(41, -1), 0);
}

TEST(NoteRelease, CuttingTheVoicesOfAKeyStopsThemWithoutANoteOff) {
  EngineFixture fx;
  TestStructure s(fx);
  s.BuildPolyphonic(3, 0);
  s.NoteOn(0, 60, 64, kOverlap, -1);
  s.NoteOn(5, 60, 64, kOverlap, -1);
  s.NoteOn(6, 62, 64, kOverlap, -1);
  ASSERT_EQ(s.Describe(), "60r 60 62");
  // Empties the records of the strikes, leaving only what the cut sends.
  for (std::int32_t v = 0; v < 3; ++v) s.TakeNotes(v), s.TakeControls(v);
  s.CutVoicesOfKey(10, 60);
  EXPECT_EQ(s.Describe(), "60x 60x 62");
  for (std::int32_t v = 0; v < 2; ++v) {
    EXPECT_TRUE(s.TakeNotes(v).empty());
    // Voice 0, already released when 60 was struck again at 5, gets the same two controls as voice
    // 1, which was still held.
    const std::vector<ControlValue> controls = {{10, 'a', 0}, {10, 'g', 0}};
    EXPECT_EQ(s.TakeControls(v), controls) << v;
  }
  EXPECT_FALSE(s.IsKeyDown(60));
  EXPECT_EQ(s.LastKey(), 62);
}

}  // namespace
}  // namespace quillon::test
