/*
 * Sends raw MIDI bytes to a recording note source in a four-voice structure and checks what comes
 * of them: hook calls, the per-channel table and the state of the voices. The hooks write into one
 * log reached through a global pointer, which has to be set before a hook runs, so one rig can
 * live at a time. Messages are queued at the source's clock and take effect once a block runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/patch/ContainerPatchStructure.h"
#include "engine/voices/Voice.h"
#include "engine/voices/VoiceList.h"
#include "modules/control/ug_midi_device.h"
#include "modules/control/ug_notesource.h"
#include "modules/control/ug_patch_automator.h"
#include "registry/Module_Info.h"
#include "tests/engine/container/ContainerFixture.h"

namespace quillon::test {
namespace {
namespace note_source_test {

using Bytes = std::vector<std::uint8_t>;

// Records the hooks of every clone into the one log.
struct HookLog {
  std::vector<float> bends, pressures;
  std::vector<std::pair<std::int32_t, std::int32_t>> banks, programs;
  std::int32_t channelChanges = 0;
};
// Clones come from Create(), which takes no arguments, so the log is reached by a global and not
// by a member.
HookLog* gLog = nullptr;

class RecordingNotes : public ug_notesource {
 public:
  RecordingNotes() { AddFlags(DspFlag::clonedPerVoice); }  // as "Midi to CV"
  ug_base* Create() override { return new RecordingNotes; }
  void ListInterface(PinList& pins) override {
    ug_notesource::ListInterface(pins);
    // Becomes pin 2, behind MIDI at 0 and the channel at 1, which the base lists; the wiring below
    // relies on that number.
    pins.FloatOut(u"Out", &out_);
  }
  void OnPitchBend(float bend) override { gLog->bends.push_back(bend); }
  void OnAftertouch(float pressure) override { gLog->pressures.push_back(pressure); }
  void OnBankSelect(std::int32_t channel, std::int32_t bank) override {
    gLog->banks.emplace_back(channel, bank);
  }
  void OnMidiProgramChange(std::int32_t channel, std::int32_t program) override {
    gLog->programs.emplace_back(channel, program);
  }
  void OnChannelChanged() override { ++gLog->channelChanges; }
  void Set(std::int16_t poly, std::int16_t mono, std::int16_t retrigger, std::int16_t priority) {
    polyphonyMode_ = poly;
    monoMode_ = mono;
    retrigger_ = retrigger;
    monoNotePriority_ = priority;
  }

 private:
  float out_ = 0;
};

// A structure of four voices driven by a recording note source.
struct NoteRig {
  NoteRig() {
    f.top->SetPolyphony(4);
    auto& osc = f.Thru();
    f.Wire(notes, 2, osc, 0);
    f.Wire(osc, 1, f.Sink(), 0);
    f.Start();
    f.Run(1);
  }
  ~NoteRig() { gLog = nullptr; }
  void Midi(const Bytes& message) {
    notes.QueueDataEvent(notes.Clock(), 0, kDtMidi, message.data(),
                         static_cast<std::int32_t>(message.size()));
  }
  // All the messages carry the same clock value, as no block runs between them; the tests count on
  // them being handled in the order given.
  void Play(std::initializer_list<Bytes> messages) {
    for (const Bytes& m : messages) Midi(m);
    f.Run(1);
  }
  const MidiChannelState& Channel(int c) const { return notes.Channels()[c]; }
  // Whether a voice holds the key (not released).
  bool Sounding(std::int16_t key) {
    for (const auto& v : f.top->Voices())
      if (!v->IsFree() && v->IsHeld() && v->key == key) return true;
    return false;
  }
  std::size_t Clones() const {
    std::size_t n = 0;
    for (const ug_base* m = notes.GetFirstClone(); m; m = m->NextClone()) ++n;
    return n;
  }

  static RecordingNotes& MakeNotes(ContainerFixture& f) {
    f.registry.RegisterModule(std::make_unique<Module_Info>(
        u"Recording Notes", 0, 0, nullptr, &CreateDsp<RecordingNotes>, ModuleFlag::onStructure));
    return f.Make<RecordingNotes>(u"Recording Notes");
  }

  HookLog log;
  // Member initialisers run in order of declaration: the log exists, then gLog points to it, then
  // the fixture and the source are built. The member logged is there to carry that assignment;
  // declared after notes it would come too late for a hook called during the build.
  HookLog* logged = gLog = &log;
  ContainerFixture f;
  RecordingNotes& notes = MakeNotes(f);
};

TEST(MidiDeviceTest, ChannelFilter) {
  struct Case {
    // -1 lets each channel through; otherwise the number is compared with the low four bits of the
    // status, so 0x94 is 4.
    std::int32_t channel;
    Bytes message;
    bool passes;
  };
  const Case cases[] = {
      {-1, {0x95, 60, 64}, true},                       // "All"
      {4, {0x94, 60, 64}, true},                        // "5" is 4
      {0, {0x94, 60, 64}, false},                       // "1"
      {0, {0xF8}, true},                                // system messages pass
      {0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7}, true},  // long messages pass unfiltered
      {0, {0x91, 60, 64, 0}, false},                    // four bytes are still filtered
      {-1, {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ug_midi_device::PassesChannel(c.channel, c.message), c.passes)
        << "channel " << c.channel << " status " << (c.message.empty() ? -1 : c.message[0]);
}

TEST(NoteSourceTest, NotesPedalAndAllNotesOffDriveTheVoiceList) {
  NoteRig r;
  r.Play({{0x90, 60, 100}, {0x90, 61, 100}, {0x90, 61, 0}});  // velocity 0 is a note-off
  EXPECT_TRUE(r.Sounding(60));
  EXPECT_FALSE(r.Sounding(61));
  r.Play({{60, 100}});  // no running status
  EXPECT_TRUE(r.Sounding(60));

  struct Pedal {
    std::uint8_t controller, value;
    bool down;
  };
  // Both controllers work the same hold pedal. 64 is the lowest value that presses it, as 63 lets
  // go.
  for (const Pedal p :
       {Pedal{64, 64, true}, Pedal{64, 63, false}, Pedal{69, 127, true}, Pedal{69, 0, false}}) {
    r.Play({{0xB0, p.controller, p.value}});
    EXPECT_EQ(r.f.top->HoldPedal(), p.down) << int(p.controller) << " = " << int(p.value);
  }
  r.Play({{0xB0, 123, 0}});
  EXPECT_FALSE(r.Sounding(60));
}

// The patch automator's key-based all sound off (universal real-time SysEx F0 7F dev 0A 01 ch key
// 78 ...) cuts the voices the note source gave that key, at once, and nothing else.
TEST(NoteSourceTest, AKeyBasedSoundOffToThePatchAutomatorCutsOnlyThatKeysVoices) {
  struct Case {
    const char* name;
    Bytes sysex;
    bool cut;
  } cases[] = {
      {"sound off key 60", {0xF0, 0x7F, 0x7F, 0x0A, 0x01, 0x00, 60, 0x78, 0x00, 0xF7}, true},
      {"no end byte", {0xF0, 0x7F, 0x7F, 0x0A, 0x01, 0x00, 60, 0x78}, true},
      {"too short for the controller", {0xF0, 0x7F, 0x7F, 0x0A, 0x01, 0x00, 60}, false},
      {"another controller", {0xF0, 0x7F, 0x7F, 0x0A, 0x01, 0x00, 60, 0x07, 0x00, 0xF7}, false},
      {"not a key", {0xF0, 0x7F, 0x7F, 0x0A, 0x01, 0x00, 0x80 + 60, 0x78, 0x00, 0xF7}, false},
      {"not real-time", {0xF0, 0x7E, 0x7F, 0x0A, 0x01, 0x00, 60, 0x78, 0x00, 0xF7}, false},
  };
  for (const Case& c : cases) {
    NoteRig r;
    r.Play({{0x90, 60, 100}, {0x90, 62, 100}, {0x90, 64, 100}});
    ug_patch_automator automator;
    automator.SetParameterOwner(r.f.top);
    // The automator stands outside the structure and is given the container directly. Its handler
    // is called without running a block, so the checks up to IsKeyDown see the cut at once.
    automator.OnMidiData(r.notes.Clock(), c.sysex);
    for (const auto& v : r.f.top->Voices()) {
      if (v->IsFree()) continue;
      const bool cut = v->state == Voice::kCut;
      EXPECT_EQ(cut, c.cut && v->key == 60) << c.name << ": key " << v->key;
    }
    EXPECT_EQ(r.f.top->IsKeyDown(60), !c.cut) << c.name;
    r.f.Run(1);
    EXPECT_EQ(r.Sounding(60), !c.cut) << c.name;
    EXPECT_TRUE(r.Sounding(62) && r.Sounding(64)) << c.name;
  }
}

TEST(NoteSourceTest, BendReachesTheTableAndEveryClone) {
  NoteRig r;
  struct Case {
    std::uint8_t lsb, msb;
    float bend;
  };
  for (const Case c :
       {Case{0x00, 0x40, 0.0f}, Case{0x7F, 0x7F, 8191.0f / 8192.0f}, Case{0x00, 0x00, -1.0f}}) {
    // Cleared per case, so the log holds the calls of one message: the same value once for each
    // clone.
    r.log.bends.clear();
    r.Play({{0xE2, c.lsb, c.msb}});
    EXPECT_FLOAT_EQ(r.Channel(2).bend, c.bend);
    EXPECT_EQ(r.Channel(0).bend, 0.0f);
    EXPECT_EQ(r.log.bends, std::vector<float>(r.Clones(), c.bend));
    EXPECT_GT(r.Clones(), 1u);
  }
  r.Play({{0xD0, 127}});
  EXPECT_EQ(r.log.pressures, std::vector<float>(r.Clones(), 127 * 0.007874016f));
}

// Bend and pressure cost one event per sounding voice, not per voice: a resting voice gets none,
// and takes the latest of each when its next note starts (here on channel 3, which the note-on's
// own bend of channel 1 does not cover).
TEST(NoteSourceTest, ARestingVoiceTakesTheLatestBendAndPressureAtItsNextNote) {
  NoteRig r;
  const std::int32_t voices = r.f.top->GetVoiceCount();
  ASSERT_GT(voices, 1);
  // With the voices suspended none counts as sounding, and neither hook may run until a note wakes
  // one.
  for (std::int32_t v = 0; v < voices; ++v) r.f.top->SuspendVoice(r.notes.Clock(), v);
  // 0x50 gives (10240 - 8192) / 8192 = 0.25 and 0x60 gives 0.5; the later one replaces the first,
  // which is not logged.
  r.Play({{0xE2, 0x00, 0x50}, {0xE2, 0x00, 0x60}, {0xD2, 90}});
  EXPECT_TRUE(r.log.bends.empty());
  EXPECT_TRUE(r.log.pressures.empty());

  r.Play({{0x92, 60, 100}});
  EXPECT_EQ(r.log.bends, std::vector<float>{0.5f}) << "the voice that woke, at the latest bend";
  EXPECT_EQ(r.log.pressures, std::vector<float>{90 * 0.007874016f});
  r.Play({{0xE2, 0x00, 0x20}});
  EXPECT_EQ(r.log.bends, (std::vector<float>{0.5f, -0.5f})) << "only the sounding voice";
}

// A message on the wire into the note source is one event for the prototype, which hands it on
// to each clone once: clones are not wired to the MIDI source (else every clone would read it and
// pass it to every clone, voices x voices events per message).
TEST(NoteSourceTest, AMessageOnTheWireReachesEachCloneOnce) {
  // Built by hand, because NoteRig starts the engine in its constructor and the extra wire from
  // the host is made before Start.
  HookLog log;
  gLog = &log;
  ContainerFixture f;
  RecordingNotes& notes = NoteRig::MakeNotes(f);
  auto& host = f.Make<TestMidi>(u"Test MIDI");
  f.top->SetPolyphony(4);
  auto& osc = f.Thru();
  f.Wire(host, 1, notes, 0);
  f.Wire(notes, 2, osc, 0);
  f.Wire(osc, 1, f.Sink(), 0);
  f.Start();
  f.Run(1);
  std::size_t clones = 0;
  for (const ug_base* m = notes.GetFirstClone(); m; m = m->NextClone()) {
    ++clones;
    EXPECT_EQ(m->Plug(0)->connections.size(), m == &notes ? 1u : 0u);
  }
  ASSERT_GT(clones, 1u);
  const std::int32_t freeBefore = f.engine.Events().FreeEvents();
  const std::uint8_t bend[3] = {0xE0, 0x00, 0x50};
  host.midiOut.Send(notes.Clock(), bend, 3);
  // Counted between Send and Run, while the event still waits in the queue, so the drop in free
  // events is what the message costs on the wire.
  EXPECT_EQ(f.engine.Events().FreeEvents(), freeBefore - 1) << "one event on the wire";
  f.Run(1);
  EXPECT_EQ(log.bends.size(), clones);
  // The log is a local here, so the pointer must not outlive it.
  gLog = nullptr;
}

TEST(NoteSourceTest, RpnZeroSetsTheBendRangeAndNrpnBlocksDataEntry) {
  NoteRig r;
  // Controllers 101 and 100 select parameter 0, 6 sets whole semitones and 38 adds 128ths: 64
  // makes 0.5, so 12.5.
  r.Play({{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}});
  EXPECT_EQ(r.Channel(0).bendRange, 12.0f);
  r.Play({{0xB0, 38, 64}});
  EXPECT_EQ(r.Channel(0).bendRange, 12.5f);
  EXPECT_EQ(r.Channel(1).bendRange, 2.0f);

  // Controller 99 selects an NRPN, so data entry leaves the range at its default of 2. Going back
  // takes both halves of the RPN number: 101 alone isn't enough.
  r.Play({{0xB1, 99, 0}, {0xB1, 6, 3}});
  EXPECT_EQ(r.Channel(1).bendRange, 2.0f) << "an NRPN is selected";
  r.Play({{0xB1, 101, 0}, {0xB1, 6, 3}});
  EXPECT_EQ(r.Channel(1).bendRange, 2.0f) << "the RPN LSB is still 0x7F";
  r.Play({{0xB1, 100, 0}, {0xB1, 6, 3}});
  // 3 + 64/128. The 64 came on channel index 0 and counts here for index 1, so this LSB isn't kept
  // per channel.
  EXPECT_EQ(r.Channel(1).bendRange, 3.5f) << "the LSB of 64 stays";
}

TEST(NoteSourceTest, BankProgramTuningAndChannelFilter) {
  NoteRig r;
  r.Play({{0xB9, 0, 0}, {0xB0, 0, 0}, {0xB3, 0, 5}});
  // Three messages give three entries, so the bank hook runs once a message and not once a clone.
  // Bank 0 on channel index 9 is logged as 128.
  EXPECT_EQ(r.log.banks,
            (std::vector<std::pair<std::int32_t, std::int32_t>>{{9, 128}, {0, 0}, {3, 5}}));
  r.Play({{0xC1, 7}});
  EXPECT_EQ(r.log.programs.size(), r.Clones()) << "every clone";
  EXPECT_EQ(r.log.programs.front(), std::make_pair(1, 7));

  // Retunes one key: after the count of 1 come key 60, semitone 61 and a zero fraction, so key 60
  // sounds as 61. With 0x7D in the second byte the table must stay as it was.
  const Bytes tuning{0xF0, 0x7E, 0x00, 0x08, 0x02, 0x00, 0x01, 60, 61, 0x00, 0x00, 0xF7};
  Bytes notTuning = tuning;
  notTuning[1] = 0x7D;
  r.Play({notTuning});
  EXPECT_EQ(r.f.top->GetTuningRaw(60), 60 * hasMidiTuning::kSemitone);
  r.Play({tuning});
  EXPECT_EQ(r.f.top->GetTuningRaw(60), 61 * hasMidiTuning::kSemitone);
}

TEST(NoteSourceTest, ChangingTheChannelReleasesEveryNoteAndFiltersAfterwards) {
  NoteRig r;
  r.Play({{0x93, 60, 100}});
  ASSERT_TRUE(r.Sounding(60));
  const std::int16_t four = 4;  // "5"
  r.notes.QueueDataEvent(r.notes.Clock(), 1, kDtEnum, &four, 2);
  r.f.Run(1);
  EXPECT_FALSE(r.Sounding(60));
  EXPECT_EQ(r.log.channelChanges, 1);
  r.Play({{0x90, 64, 100}, {0x94, 65, 100}});
  EXPECT_FALSE(r.f.top->IsKeyDown(64));
  EXPECT_TRUE(r.f.top->IsKeyDown(65));
}

TEST(NoteSourceTest, VoiceAllocationModeWord) {
  NoteRig r;
  AttachDspPatchManager(*r.f.top).SetVoiceAllocationMode(2);
  struct Case {
    std::int16_t poly, mono, retrigger, priority;
    std::int32_t mode;
  };
  // Poly modes give their own number and leave out the mono settings. Mono gives 4, plus 1 for
  // retrigger, plus 256 times the priority: 4 + 0 + 768 = 772. At -1 the structure's mode is
  // taken, the 2 set above, where mono would give 4 + 1 + 512 = 517.
  const Case cases[] = {
      {1, 0, 0, 3, 1},       {2, 0, 1, 3, 2},  {0, 1, 0, 3, 4 + 3 * 256},
      {0, 1, 1, 1, 5 + 256}, {-1, 1, 1, 2, 2},  // the structure's mode, mono settings aside
  };
  for (const Case& c : cases) {
    r.notes.Set(c.poly, c.mono, c.retrigger, c.priority);
    EXPECT_EQ(r.notes.GetVoiceAllocationMode(), c.mode) << c.poly << c.mono << c.retrigger;
  }
}

}  // namespace note_source_test
}  // namespace
}  // namespace quillon::test
