/*
 * Turns MIDI into calls on the voice allocator and timed events for a chain of voice clones. Only
 * the first clone parses messages: notes, pedal and tuning go to the VoiceList, while bend and
 * channel pressure are queued on the clones that are awake. Each clone's HandleEvent scales its
 * events and calls the virtual handlers. The first clone also owns the channel states, the awake
 * list and the latest bend and pressure, from which a resumed clone catches up at its next note.
 */
#include "modules/control/ug_notesource.h"

#include "engine/master/IQnAudioMaster.h"
#include "engine/midi/MidiControllers.h"
#include "engine/midi/MidiStatus.h"
#include "engine/module/IDspPatchManager.h"
#include "engine/module/IDspStructure.h"
#include "engine/module/PlugConnection.h"
#include "engine/voices/VoiceList.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {
namespace {
namespace notesource {

constexpr float kBendRangeUnit = 1.0f / 128.0f;
constexpr std::int16_t kAllKeys = -1;
constexpr std::int32_t kPriorityShift = 8;
constexpr std::int32_t kMidiIn = 0;

}  // namespace notesource
}  // namespace

ug_notesource::ug_notesource() {
  // Voice ids start here (allocator); it stays awake with its voice and runs before the modules
  // it drives.
  AddFlags(DspFlag::perVoice | DspFlag::polyPathEnd | DspFlag::neverSuspend | DspFlag::runsEarly);
  SetProcessFunction(&ug_notesource::RunSubProcess);
}

void ug_notesource::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Default(u"0");
  pins.EnumIn(u"Channel", &midiChannel_)
      .List(ug_midi_device::kChannelList)
      .Default(u"-1")
      .Notes(u"MIDI Channel")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
}

// Made by whichever clone of the chain opens first, so the order of opening does not matter.
MidiChannelState* ug_notesource::SharedChannels() {
  if (!ownedChannels_) ownedChannels_ = std::make_unique<std::array<MidiChannelState, kChannels>>();
  return ownedChannels_->data();
}

// The channel array is refilled in place, not remade, because clones that opened earlier may
// already hold its pointer. Filling awake_ with the whole chain also gives it room for every
// clone, so Resume can push back without allocating.
std::int32_t ug_notesource::Open() {
  auto* first = dynamic_cast<ug_notesource*>(GetFirstClone());
  if (first != this) SetSortOrder(SortOrder() - 1);  // after the first clone, which parses
  const std::int32_t result = ug_base::Open();
  if (first == this) {
    channels_ = SharedChannels();
    ownedChannels_->fill(MidiChannelState{});
    latest_ = {};
    awake_.clear();
    for (ug_base* m = this; m; m = m->NextClone()) {
      auto* clone = static_cast<ug_notesource*>(m);
      clone->resting_ = false;
      clone->awakeSlot_ = awake_.size();
      awake_.push_back(clone);
    }
  } else {
    channels_ = first ? first->SharedChannels() : nullptr;
  }
  return result;
}

void ug_notesource::Close() {
  if (IsFirstClone()) ownedChannels_.reset();
  channels_ = nullptr;
  ug_base::Close();
}

VoiceList* ug_notesource::Voices() const { return dynamic_cast<VoiceList*>(Parent()); }

void ug_notesource::HandleEvent(TimedEvent* event) {
  switch (event->type) {
    case kEventNoteOn:
      OnNoteOn(static_cast<std::int16_t>(event->parm2), static_cast<std::int16_t>(event->parm3),
               event->parm1);
      // Bend and pressure missed while suspended are applied after the note itself, once per
      // resume.
      if (catchUp_) CatchUp();
      break;
    case kEventNoteOff:
      OnNoteOff(static_cast<std::int16_t>(event->parm2), static_cast<std::int16_t>(event->parm3));
      break;
    case kEventPitchBend:
      applied_.bend = event->parm1;
      OnPitchBend(static_cast<float>(event->parm1) / kPitchBendScale);
      break;
    case kEventAftertouch:
      if (event->parm2 == 0) applied_.pressure = event->parm1;
      OnAftertouch(static_cast<float>(event->parm1) * midi::kPerUnit127);
      break;
    case kEventTuningChange:
      // A semitone is 1/120, so an octave is 0.1, or 1 V. Key 69 gives 0.5 and key 81 gives 12 /
      // 120 + 0.5 = 0.6.
      OnTuningChange((static_cast<float>(event->parm1) / hasMidiTuning::kSemitone - 69.0f) *
                         0.008333334f +
                     0.5f);
      break;
    case UET_EVENT_MIDI: {
      // If other clones parsed too, a message would start its note once per clone.
      if (!IsFirstClone()) break;
      const std::span<const std::uint8_t> message = ug_midi_device::MidiBytes(*event);
      if (ug_midi_device::PassesChannel(midiChannel_, message)) OnMidiData(event->time, message);
      break;
    }
    default:
      ug_base::HandleEvent(event);
  }
}

void ug_notesource::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  if (message.empty() || message[0] < midi::kStatusBit) return;  // no running status
  const std::int32_t status = message[0];
  const std::int32_t channel = status & 0x0F;
  // Missing data bytes read as 0, so a note-on without its velocity byte is handled as a note-off
  // below.
  const std::int32_t d1 = message.size() > 1 ? message[1] & 0x7F : 0;
  const std::int32_t d2 = message.size() > 2 ? message[2] & 0x7F : 0;
  VoiceList* voices = Voices();
  std::int32_t kind = status & midi::kKindMask;
  if (kind == midi::kNoteOn && d2 == 0) kind = midi::kNoteOff;
  switch (kind) {
    case midi::kNoteOff:
      if (voices)
        voices->NoteOff(time, d1, static_cast<float>(d2) * midi::kPerUnit127,
                        GetVoiceAllocationMode());
      break;
    case midi::kNoteOn:
      if (voices) voices->NoteOn(time, d1, d2, GetVoiceAllocationMode(), -1);
      break;
    case midi::kControlChange:
      OnController(time, channel, d1, d2);
      break;
    case midi::kProgramChange:
      for (ug_base* m = GetFirstClone(); m; m = m->NextClone()) m->OnMidiProgramChange(channel, d1);
      break;
    case midi::kChannelPressure:
      QueueOnEveryClone(time, kEventAftertouch, d1);
      break;
    case midi::kPitchBend: {
      // Centres the 14-bit value: data bytes 0 and 64 give 0, two zeros give -8192, and 127 twice
      // gives 63 * 128 + 127 = 8191.
      const std::int32_t v = (d2 - 64) * 128 + d1;
      if (channels_) channels_[channel].bend = static_cast<float>(v) / kPitchBendScale;
      QueueOnEveryClone(time, kEventPitchBend, v);
      break;
    }
    case midi::kSystem:
      // MIDI Tuning Standard only: F0 7E/7F device 08 ...
      if (status == midi::kSysEx && message.size() > 3 &&
          (message[1] == 0x7E || message[1] == 0x7F) && message[3] == 0x08 && voices)
        voices->ApplyTuningSysex(time, message);
      break;
    default:
      break;  // polyphonic pressure is not a note source's business
  }
}

void ug_notesource::OnController(std::int64_t time, std::int32_t channel, std::int32_t number,
                                 std::int32_t value) {
  VoiceList* voices = Voices();
  switch (number) {
    case kCcBankSelect:
      // Bank 0 on the drum channel becomes 128, which no 7-bit value can reach, so it stays
      // distinct from bank 0 elsewhere.
      OnBankSelect(channel, channel == midi::kDrumChannel && value == 0 ? 128 : value);
      break;
    case kCcDataEntry:
    case kCcDataEntryLsb:
      if (rpn_ != 0) break;  // only pitch-bend sensitivity is understood
      // Each half replaces its own 7 bits and keeps the other. Starting from 0, a high half of 12
      // gives 1536 / 128 = 12 semitones; a low half of 64 then gives 1600 / 128 = 12.5.
      dataEntry_ = number == kCcDataEntry
                       ? static_cast<std::uint16_t>((dataEntry_ & 0x7F) + value * 128)
                       : static_cast<std::uint16_t>((dataEntry_ & 0x3F80) + value);
      if (channels_) channels_[channel].bendRange = dataEntry_ * notesource::kBendRangeUnit;
      break;
    case kCcHoldPedal:
    case kCcHold2:
      if (voices) voices->SetHoldPedal(time, value >= 64);
      break;
    case kCcNrpnLsb:
    case kCcNrpnMsb:
      // Selecting an NRPN voids the RPN; otherwise the data entry meant for it could be taken as a
      // bend range.
      rpn_ = kNoRpn;
      break;
    case kCcRpnLsb:
      rpn_ = static_cast<std::uint16_t>((rpn_ & 0x3F80) + value);
      break;
    case kCcRpnMsb:
      rpn_ = static_cast<std::uint16_t>((rpn_ & 0x7F) + value * 128);
      break;
    case kCcAllSoundOff:
    case kCcAllNotesOff:
      if (voices) voices->ReleaseVoiceForKey(time, notesource::kAllKeys);
      break;
    default:
      break;
  }
}

// Leaves the awake list without shifting it, by moving the last entry into the free slot. With A,
// B and C in slots 0 to 2, suspending B puts C in slot 1; C's awakeSlot_ must follow, or its own
// removal would hit the wrong entry. resting_ stops a second call from removing twice.
void ug_notesource::Suspend(std::int64_t time) {
  auto* first = static_cast<ug_notesource*>(GetFirstClone());
  if (!resting_ && first && awakeSlot_ < first->awake_.size()) {
    resting_ = true;
    std::vector<ug_notesource*>& awake = first->awake_;
    awake[awakeSlot_] = awake.back();
    awake[awakeSlot_]->awakeSlot_ = awakeSlot_;
    awake.pop_back();
  }
  ug_base::Suspend(time);
}

// Once back on the list, the clone gets later changes as events. The values it may have missed are
// copied now and applied by CatchUp after the next note-on.
void ug_notesource::Resume() {
  auto* first = static_cast<ug_notesource*>(GetFirstClone());
  if (resting_ && first) {
    resting_ = false;
    awakeSlot_ = first->awake_.size();
    first->awake_.push_back(this);  // within the room made at Open
    atResume_ = first->latest_;
    catchUp_ = true;
  }
  ug_base::Resume();
}

// applied_ holds the raw values this clone last handled, so an unchanged bend or pressure does not
// call its handler again.
void ug_notesource::CatchUp() {
  catchUp_ = false;
  if (atResume_.bend != kNone && atResume_.bend != applied_.bend) {
    applied_.bend = atResume_.bend;
    OnPitchBend(static_cast<float>(atResume_.bend) / kPitchBendScale);
  }
  if (atResume_.pressure != kNone && atResume_.pressure != applied_.pressure) {
    applied_.pressure = atResume_.pressure;
    OnAftertouch(static_cast<float>(atResume_.pressure) * midi::kPerUnit127);
  }
}

// Must run on the first clone, whose awake_ and latest_ it uses; suspended clones are passed over
// and rely on latest_. If a clone's last queued event is of the same type, it is overwritten: bend
// 100 at time 10 followed by 300 at 14 leaves one event, 300 at 14. Only the last event qualifies,
// since moving an earlier one could break the time order.
void ug_notesource::QueueOnEveryClone(std::int64_t time, std::int32_t type, std::int32_t p1) {
  (type == kEventPitchBend ? latest_.bend : latest_.pressure) = p1;
  for (ug_notesource* m : awake_) {
    if (TimedEvent* last = m->LatestEvent();
        last && last->type == type && last->parm2 == 0 && last->time <= time) {
      last->time = time;
      last->parm1 = p1;
    } else if (TimedEvent* event = m->Events().Make(time, type, p1)) {
      m->AddEvent(event);
    }
  }
}

// Unwires MIDI In after the base class has made its connections, because the first clone alone
// parses MIDI. The loop relies on Detach taking the wire off the connections list.
void ug_notesource::ConnectLikeOriginal(ug_base& prototype, CloneMap& map) {
  ug_base::ConnectLikeOriginal(prototype, map);
  if (UPlug* midiIn = Plug(notesource::kMidiIn)) {
    while (!midiIn->connections.empty()) {
      PlugConnection* wire = midiIn->connections.back();
      wire->Detach();
      delete wire;
    }
  }
}

// Notes held from the old channel could lose their note-offs to the channel filter, so all voices
// are released first. Comparing with lastChannel_ keeps a repeated event for the same channel from
// cutting notes.
void ug_notesource::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  if (IsFirstClone() && plug == Plug(1) && midiChannel_ != lastChannel_) {
    if (VoiceList* voices = Voices())
      voices->ReleaseVoiceForKey(AudioMaster()->SubBlockEndClock(), notesource::kAllKeys);
    OnChannelChanged();
    lastChannel_ = midiChannel_;
  }
  ug_base::OnPlugStateChange(time, plug, state);
}

// A polyphonyMode_ of -1 defers to the owner's patch manager, with 0 if there is none, and then
// monoMode_ is not consulted. In mono mode the note priority is added from bit 8 up, so priority 2
// adds 512.
std::int32_t ug_notesource::GetVoiceAllocationMode() {
  if (polyphonyMode_ == -1) {
    IDspStructure* owner = ParameterOwner();
    IDspPatchManager* patches = owner ? owner->GetPatchManager() : nullptr;
    return patches ? patches->GetVoiceAllocationMode() : 0;
  }
  if (monoMode_ != 0)
    return (retrigger_ != 0 ? kMonoRetrigger : kMonoLegato) +
           (monoNotePriority_ << notesource::kPriorityShift);
  return polyphonyMode_;
}

}  // namespace quillon
