/*
 * Turns drum notes into trigger, velocity and hi-hat decay voltages. OnMidiData maps a key to a
 * table entry and passes a note-on to the voice list under that entry, which is the key OnNoteOn
 * and OnNoteOff work with. Trigger edges and voice releases wait as timed events, from
 * QueueTrigger to HandleEvent. SubProcess writes a changed level for one block length and then
 * lets the module sleep, so whoever changes a level must also call Run. AssignDrumVoices has to
 * come before Open, which enters only groups with a voice in table_.
 */
#include "modules/control/ug_drum_trigger.h"

#include <algorithm>
#include <utility>

#include "engine/container/ug_adder2.h"
#include "engine/container/ModuleSetup.h"
#include "engine/container/ug_container.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/midi/MidiStatus.h"
#include "engine/module/PlugConnection.h"
#include "engine/text/BitsAndTime.h"
#include "engine/voices/VoiceList.h"
#include "modules/control/ug_inverter.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {
namespace {

constexpr std::int32_t kHiHatDecay = 11;
constexpr std::int32_t kClosedHat = 42, kPedalHat = 44, kOpenHat = 46;
constexpr std::int32_t kReleasedByEngine = 0x8000;
// Destinations shared by every voice: a drum feeding only these still needs a module of its own
// voice.
constexpr DspFlags kSharedDestinations = DspFlag::adder | DspFlag::switchModule | DspFlag::polyStop;

// A drum group's table entry and its output pins [trigger, end); the velocity pin follows the
// trigger.
struct GroupPins {
  std::int32_t note;
  std::int32_t trigger;
  std::int32_t end;
};
// The position here is the group index used for groups_, and the pin numbers must follow the order
// in ListInterface. User3 starts at 36 rather than 32 because the four note number pins, 32 to 35,
// are listed between User2 and User3.
constexpr std::array<GroupPins, ug_drum_trigger::kGroups> kGroupPins{{
    {35, 5, 7},    // Kick
    {38, 7, 9},    // Snare
    {42, 9, 12},   // Hi Hat, with "Hi Hat Decay"
    {56, 12, 14},  // Cow Bell
    {45, 14, 16},  // Tom1
    {47, 16, 18},  // Tom2
    {50, 18, 20},  // Tom3
    {39, 20, 22},  // Clap
    {49, 22, 24},  // Crash
    {54, 24, 26},  // Tamb
    {51, 26, 28},  // Ride
    {0, 28, 30},   // User1
    {1, 30, 32},   // User2
    {2, 36, 38},   // User3
    {3, 38, 40},   // User4
}};

// General MIDI drum keys that play one of the fixed drums: {key, that drum's note}.
constexpr std::pair<std::int32_t, std::int32_t> kGeneralMidiAliases[] = {
    {36, 35}, {40, 38}, {41, 45}, {43, 45}, {44, 42}, {46, 42}, {48, 47}, {57, 49}};

}  // namespace

QUILLON_REGISTER_MODULE(ug_drum_trigger, u"Drum Trigger", 414, 32829,
                        ModuleFlag::voiceAllocator | ModuleFlag::ownDspContainer |
                            ModuleFlag::onStructure);

// With user notes 62, 64, 70 and 37, key 64 gives entry 1, key 36 gives 35 and key 60 gives -1. A
// key below the table's end that belongs to no drum, such as 52, comes back unchanged; its table_
// entry is -1, so GroupOf turns it away.
std::int32_t MapDrumNote(std::int32_t key, const std::array<std::int16_t, 4>& userNotes) {
  // User notes are tried first, so one set to 42 takes that key from the hi-hat. When two user
  // notes are equal, the lower entry wins.
  for (std::size_t i = 0; i < userNotes.size(); ++i)
    if (key == userNotes[i]) return static_cast<std::int32_t>(i);
  for (const auto& [alias, drum] : kGeneralMidiAliases)
    if (key == alias) return drum;
  // Entries 0 to 3 are the user drums': a key there that is no user note is no drum.
  if (key < static_cast<std::int32_t>(userNotes.size()) || key >= kDrumTableSize) return -1;
  return key;
}

ug_drum_trigger::ug_drum_trigger() {
  ClearFlags(DspFlag::perVoice);
  AddFlags(DspFlag::noteSourceSetsMuteMode);
  // Zero is a valid group index, the kick, so an empty entry has to be -1.
  table_.fill(-1);
}

void ug_drum_trigger::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In");
  pins.EnumIn(u"Channel", &midiChannel_)
      .List(ug_midi_device::kChannelList)
      .Default(u"-1")
      .Notes(u"MIDI Channel")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
  pins.AudioIn(u"Open HH Decay", &openDecay_)
      .Default(u"5")
      .Flags(PinFlag::audioInputMark)
      .Notes(
          u"Three different MIDI notes can trigger a hi-hat, but each one will vary the 'Hi Hat "
          u"Decay' output, which you can connect to an envelope module");
  pins.AudioIn(u"Pedal HH Decay", &pedalDecay_).Default(u"3.5").Flags(PinFlag::audioInputMark);
  pins.AudioIn(u"Close HH Decay", &closeDecay_).Default(u"2.5").Flags(PinFlag::audioInputMark);
  // The velocity pin is listed without a variable, since Open attaches the group's SmoothedOutput
  // to its plug. The order of the calls below sets the pin numbers that kGroupPins and kHiHatDecay
  // rely on.
  const auto drum = [&](const char16_t* name, std::int32_t group) {
    pins.AudioOut(name, &groups_[static_cast<std::size_t>(group)].trigger).Default(u"0");
    pins.AudioOut(u"Vel").Default(u"0");
  };
  drum(u"Kick Trig", 0);
  drum(u"Snare Trig", 1);
  drum(u"Hi Hat Trig", 2);
  pins.AudioOut(u"Hi Hat Decay", &decayOut_).Default(u"0");
  drum(u"Cow Bell Trig", 3);
  drum(u"Tom1 Trig", 4);
  drum(u"Tom2 Trig", 5);
  drum(u"Tom3 Trig", 6);
  drum(u"Clap Trig", 7);
  drum(u"Crash Trig", 8);
  drum(u"Tamb Trig", 9);
  drum(u"Ride Trig", 10);
  drum(u"User1 Trig", 11);
  drum(u"User2 Trig", 12);
  const char16_t* userNotes = u"Set this to the MIDI note number of the percussion you want to use";
  const char16_t* userDefaults[] = {u"62", u"64", u"70", u"37"};
  // The default texts repeat the initial values of userNotes_.
  for (std::size_t i = 0; i < userNotes_.size(); ++i) {
    const std::u16string name =
        u"User" + std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" Note #";
    pins.EnumIn(name, &userNotes_[i])
        .Default(userDefaults[i])
        .List(u"range 0,127")
        .Flags(PinFlag::minimised)
        .Notes(i % 2 == 0 ? userNotes : u"");
  }
  drum(u"User3 Trig", 13);
  drum(u"User4 Trig", 14);
}

// ---- Voices (while the graph is built) ----

void ug_drum_trigger::AssignDrumVoices() {
  if (Plugs().size() < 6) return;
  // Voices are numbered from 1 without gaps: if only Kick and Cow Bell are wired, they get voices
  // 1 and 2.
  std::int32_t voice = 1;
  for (std::int32_t group = 0; group < kGroups; ++group) {
    const GroupPins& pins = kGroupPins[static_cast<std::size_t>(group)];
    bool connected = false, realDestination = false;
    for (std::int32_t pin = pins.trigger; pin < pins.end; ++pin) {
      const UPlug* plug = Plug(pin);
      if (!plug) continue;
      const std::vector<PlugConnection*> wires = plug->connections;
      for (const PlugConnection* wire : wires) {
        connected = true;
        ug_base& to = *wire->to->owner;
        // A destination in another container is not given the voice, but it still counts as a
        // connection.
        if (to.Parent() == Parent()) to.PropagateVoiceDownstream(voice);
        if (!(to.Flags() & kSharedDestinations)) realDestination = true;
      }
    }
    if (!connected) continue;
    groups_[static_cast<std::size_t>(group)].voice = voice;
    // A drum that only feeds summing adders (shared by every voice) gets a module of its own
    // voice, so that its voice exists.
    if (!realDestination) AddHiddenInverter(group, voice);
    ++voice;
  }
}

void ug_drum_trigger::AddHiddenInverter(std::int32_t group, std::int32_t voice) {
  auto* structure = dynamic_cast<ug_container*>(Parent());
  // Without a container as parent no module can be added; the drum still keeps the voice number it
  // was given.
  if (!structure) return;
  ug_base* inverter = structure->AdoptModule(std::make_unique<ug_inverter>());
  inverter->SetPerVoice(true);
  SetupFromPinList(*inverter);
  Connect(Plug(kGroupPins[static_cast<std::size_t>(group)].trigger), inverter->Plug(0));
  inverter->PropagateVoiceDownstream(voice);
}

// ---- Engine ----

std::int32_t ug_drum_trigger::Open() {
  const std::int32_t result = ug_notesource::Open();
  const std::int64_t now = Clock();
  const std::int32_t block = AudioMaster()->BlockSize();
  table_.fill(-1);
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    Group& g = groups_[i];
    const GroupPins& pins = kGroupPins[i];
    g.velocity.Open(Plug(pins.trigger + 1));
    g.level = 0.0f;
    // One block length of countdown makes SubProcess write the starting 0 V across the output
    // before the module may sleep.
    g.countdown = block;
    // An unconnected drum stays out of the table, so its notes find no group and are dropped in
    // OnMidiData.
    if (g.voice > 0) table_[static_cast<std::size_t>(pins.note)] = static_cast<std::int32_t>(i);
    Plug(pins.trigger)->TransmitState(now, kStateOneOff);
    Plug(pins.trigger + 1)->TransmitState(now, kStateOneOff);
  }
  decay_ = 0.0f;
  decayCountdown_ = block;
  Plug(kHiHatDecay)->TransmitState(now, kStateOneOff);
  hold_ = MillisecondsToSamples(kHoldMilliseconds, static_cast<std::int32_t>(SampleRate()));
  Run();
  return result;
}

void ug_drum_trigger::Resume() {
  ug_notesource::Resume();
  for (Group& g : groups_) g.velocity.Resume();
}

void ug_drum_trigger::Run() { SetProcessFunction(&ug_drum_trigger::SubProcess); }

ug_drum_trigger::Group* ug_drum_trigger::GroupOf(std::int32_t entry) {
  // MapDrumNote answers -1 for some keys, so the range has to be checked before the table is read.
  if (entry < 0 || entry >= kDrumTableSize) return nullptr;
  const std::int32_t group = table_[static_cast<std::size_t>(entry)];
  return group < 0 ? nullptr : &groups_[static_cast<std::size_t>(group)];
}

// ---- MIDI and voice events (audio thread) ----

float ug_drum_trigger::HiHatDecayFor(std::int32_t key) const {
  // Tests the MIDI key itself, because all three hats share table entry 42 and could not be told
  // apart by it. Any other key returns the present decay_, so striking another drum does not count
  // as a change.
  const float* input = key == kClosedHat  ? closeDecay_
                       : key == kPedalHat ? pedalDecay_
                       : key == kOpenHat  ? openDecay_
                                          : nullptr;
  return input ? input[BlockOffset()] : decay_;
}

void ug_drum_trigger::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  VoiceList* voices = Voices();
  if (!voices || message.empty() || message[0] < midi::kStatusBit) return;
  std::int32_t kind = message[0] & midi::kKindMask;
  const std::int32_t key = message.size() > 1 ? message[1] & 0x7F : 0;
  const std::int32_t velocity = message.size() > 2 ? message[2] & 0x7F : 0;
  // MIDI lets a note-on of velocity 0 stand for a note-off, so it must take the release path.
  if (kind == midi::kNoteOn && velocity == 0) kind = midi::kNoteOff;
  const std::int32_t entry = MapDrumNote(key, userNotes_);
  Group* group = GroupOf(entry);
  if (!group) return;
  const auto index = static_cast<std::int32_t>(group - groups_.data());
  // Example with hold_ at 960 samples: a strike at 1000 and a note-off at 1100 give a release at
  // 1957, and the trigger falls at 1960, a full hold after the strike. A note-off at 5000 is past
  // the hold and releases at 5000.
  if (kind == midi::kNoteOff) {
    // Released when the trigger may fall (its drop comes three samples after the release).
    group->releaseAt = std::max(time, group->struckAt + hold_ - kTriggerDelay);
    QueueTrigger(group->releaseAt, index, kReleaseVoice);
    return;
  }
  if (kind != midi::kNoteOn || group->voice < 0) return;
  group->struckAt = time;
  group->releaseAt = -1;  // a release still waiting belonged to the note before
  const float decay = HiHatDecayFor(key);
  const bool decayChanged = decay != decay_;
  // Only a new decay restarts the countdown; an equal one is already in the output or still being
  // written.
  if (decayChanged) {
    decay_ = decay;
    decayCountdown_ = AudioMaster()->BlockSize();
    Run();
  }
  // The note passed is the table entry and not the MIDI key, so keys 36 and 35 are the same note
  // to the voice list, and the release can name the drum by the note in kGroupPins.
  voices->NoteOn(time, entry, velocity, -1, group->voice);
  if (decayChanged) Plug(kHiHatDecay)->TransmitState(time, kStateOneOff);
}

void ug_drum_trigger::OnNoteOn(std::int16_t key, std::int16_t velocity, std::int32_t) {
  lastKey_ = key;
  Run();
  Group* g = GroupOf(key);
  if (!g) return;
  const std::int64_t now = Clock();
  const auto index = static_cast<std::int32_t>(g - groups_.data());
  SetTrigger(index, 0.0f);  // a struck drum drops at once, so a retrigger shows
  g->velocity.SetValue(now, static_cast<float>(velocity) * midi::kPerUnit127);
  g->onTime = now;
  // A strike at 1000 drops the trigger at 1000 and raises it at 1003, so even a drum that was
  // still high shows a new rising edge.
  QueueTrigger(now + kTriggerDelay, index, kTriggerOn);
}

void ug_drum_trigger::OnNoteOff(std::int16_t key, std::int16_t) {
  // This is the sign bit of the 16-bit key. A note-off carrying it queues no trigger change.
  if (key & kReleasedByEngine) return;
  const Group* g = GroupOf(key);
  if (!g) return;
  // Measured from onTime, so a note-off that comes early still leaves the trigger its full hold.
  QueueTrigger(std::max(Clock() + kTriggerDelay, g->onTime + hold_),
               static_cast<std::int32_t>(g - groups_.data()), kTriggerOff);
}

// The group index travels in parm1 and the action in parm2, as HandleEvent reads them. If Make
// gives no event, the action is dropped.
void ug_drum_trigger::QueueTrigger(std::int64_t time, std::int32_t group, TriggerAction action) {
  if (TimedEvent* event = Events().Make(time, kEventDrumTrigger, group, action)) AddEvent(event);
}

void ug_drum_trigger::HandleEvent(TimedEvent* event) {
  if (event->type != kEventDrumTrigger) {
    ug_notesource::HandleEvent(event);
    return;
  }
  if (event->parm1 < 0 || event->parm1 >= kGroups) return;
  Group& g = groups_[static_cast<std::size_t>(event->parm1)];
  switch (event->parm2) {
    case kReleaseVoice:
      // Queued releases are not cancelled; they are valid only at the time stored last. A new
      // strike stores -1, a later note-off stores its own time, and of two releases queued for the
      // same sample the second finds -1 and does nothing.
      if (g.releaseAt != Clock()) return;  // struck again since the note-off
      g.releaseAt = -1;
      if (VoiceList* voices = Voices())
        voices->ReleaseVoiceForKey(
            Clock(),
            static_cast<std::int16_t>(kGroupPins[static_cast<std::size_t>(event->parm1)].note));
      return;
    // With hold_ at 960, a fall queued for 1960 by a strike at 1000 goes ahead, since 1960 - 960
    // is not below 1000. If the drum was struck again at 1500, 1000 is below 1500 and the fall is
    // ignored.
    case kTriggerOff:
      // Struck again since this release was queued: the new note holds the trigger.
      if (Clock() - hold_ < g.onTime) return;
      Run();
      SetTrigger(event->parm1, 0.0f);
      return;
    default:
      Run();
      SetTrigger(event->parm1, 1.0f);
  }
}

// Stores the level and announces it; the samples themselves are written by SubProcess. It does not
// call Run, so the caller must do so or a sleeping module would never write the new level.
void ug_drum_trigger::SetTrigger(std::int32_t group, float level) {
  Group& g = groups_[static_cast<std::size_t>(group)];
  g.level = level;
  g.countdown = AudioMaster()->BlockSize();
  Plug(kGroupPins[static_cast<std::size_t>(group)].trigger)->TransmitState(Clock(), kStateOneOff);
}

void ug_drum_trigger::SubProcess(std::int32_t offset, std::int32_t count) {
  bool canSleep = true;
  for (auto g = groups_.rbegin(); g != groups_.rend(); ++g) {
    g->velocity.Process(offset, count, canSleep);
    // The countdown can end below zero, because count may exceed what is left. With blocks of 96,
    // a change at sample 40 writes 56 samples and then the next 96, so the whole buffer holds the
    // new level before writing stops.
    if (g->countdown <= 0 || !g->trigger) continue;
    std::fill_n(g->trigger + offset, count, g->level);
    g->countdown -= count;
    canSleep = false;
  }
  if (decayCountdown_ > 0 && decayOut_) {
    std::fill_n(decayOut_ + offset, count, decay_);
    decayCountdown_ -= count;
    canSleep = false;
  }
  // Reached with canSleep still true only when nothing in this call had a level left to write; the
  // next strike or trigger event brings SubProcess back through Run.
  if (canSleep) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
