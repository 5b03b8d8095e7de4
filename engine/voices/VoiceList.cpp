/*
 * Looks up voices by key or index, sends their Active, VirtualVoiceId and Gate values to the
 * registered pins, and takes them through the end of a note. ReleaseVoice and SetVoiceControls
 * both lead to SendToVoicePins, which delivers through the target tables built in OpenVoices where
 * they cover the pin and voice. A released voice is first cut by DeactivateVoice or by stealing,
 * and SuspendVoice deactivates it. OnVoiceDeactivated then posts an event if a note is still
 * waiting, so that the note can start.
 */
#include "engine/voices/VoiceList.h"

#include <algorithm>
#include <limits>

#include "engine/module/IDspStructure.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/events/TimedEvent.h"
#include "engine/module/UPlug.h"
#include "engine/module/ug_base.h"
#include "engine/voices/IVoiceListener.h"

namespace quillon {

// History slots start at -1 because 0 is a valid key. The first voice is made here, so code that
// uses voices_.front() finds one from the start.
VoiceList::VoiceList() {
  noteHistory_.fill(-1);
  AppendVoice();
}

VoiceList::~VoiceList() = default;

// The value is clamped before it is narrowed to 16 bits, so it cannot wrap: 200 becomes 128 and
// -40000 becomes -32768.
void VoiceList::SetPolyphony(std::int32_t polyphony) {
  polyphony_ = static_cast<std::int16_t>(
      std::clamp<std::int32_t>(polyphony, std::numeric_limits<std::int16_t>::min(), kMaxPolyphony));
}

void VoiceList::SetReserveVoices(std::int32_t reserve) {
  reserveVoices_ = std::min(reserve, kMaxReserveVoices);
}

bool VoiceList::IsNoteSourceDriven() const {
  const ug_base* source = voices_.front()->noteSource;
  return source && (source->Flags() & DspFlag::runsEarly);
}

bool VoiceList::IsKeyDown(std::int32_t key) const {
  return IsKey(key) && keyDown_[static_cast<std::size_t>(key)] != 0;
}

std::int32_t VoiceList::PendingVelocity(std::int32_t key) const {
  return IsKey(key) ? pendingVelocity_[static_cast<std::size_t>(key)] : 0;
}

Voice* VoiceList::VoiceAt(std::int32_t index) {
  if (index < 0 || index >= GetVoiceCount()) return nullptr;
  return voices_[static_cast<std::size_t>(index)].get();
}

void VoiceList::AddVoiceControlPin(std::int32_t hostControl, UPlug* pin) {
  switch (hostControl) {
    case kHcVoiceActive:
      activePins_.push_back(pin);
      break;
    case kHcVoiceVirtualVoiceId:
      voiceIdPins_.push_back(pin);
      break;
    case kHcVoiceGate:
      gatePins_.push_back(pin);
      break;
    default:
      break;
  }
}

void VoiceList::SendToVoicePins(const std::vector<UPlug*>& pins, const VoicePinTargets& targets,
                                std::int64_t time, std::int32_t voice, const void* value) {
  for (std::size_t i = 0; i < pins.size(); ++i) {
    const UPlug& pin = *pins[i];
    // The time is translated for each pin, because the pins' modules may sit in structures that
    // run at different oversampling.
    const std::int64_t at = TranslateTime(pin.owner->Parent(), time);
    if (!targets.Covers(pins.size(), i, voice)) {
      pin.SendDataToVoice(at, voice, 4, value);
      continue;
    }
    for (const auto& [module, input] : targets.Of(i, voice))
      module->QueueDataEvent(at, input, pin.datatype, value, 4);
  }
}

// Sends only a change: a voice already at 1 that is given 1 posts nothing, while one reset to
// kUnknownActive does post it. Gate has no such memory and is sent on every request.
void VoiceList::SendActive(std::int64_t time, Voice& voice, float active) {
  const bool changed = !(active == voice.activeValue);  // a NaN always counts as a change
  voice.activeValue = active;
  if (changed) SendToVoicePins(activePins_, activeTargets_, time, voice.index, &active);
}

// Stealing passes 0 or -1, both above kKeepActive (-10), so Active is sent; kKeepActive itself
// leaves the pins alone. Gate goes to 0 in either case.
void VoiceList::ReleaseVoice(std::int64_t time, Voice& voice, float active) {
  if (active > kKeepActive) SendActive(time, voice, active);
  const float gate = 0.0f;
  SendToVoicePins(gatePins_, gateTargets_, time, voice.index, &gate);
  voice.NoteOff(time);
}

void VoiceList::SetVoiceControls(std::int64_t time, Voice& voice, float active, float gate,
                                 std::int32_t key) {
  if (active > kKeepActive) SendActive(time, voice, active);
  if (key >= 0) SendToVoicePins(voiceIdPins_, voiceIdTargets_, time, voice.index, &key);
  if (gate > kKeepGate) SendToVoicePins(gatePins_, gateTargets_, time, voice.index, &gate);
}

// Voices released at 100 and 250 give the one released at 250; with equal times the first in the
// list wins.
Voice* VoiceList::FindVoiceForKey(std::int16_t key) {
  Voice* latest = nullptr;
  for (const auto& v : voices_) {
    if (v->key != key) continue;
    if (v->IsHeld() && !v->pedalHeld) return v.get();
    if (v->releaseTime > 0 && (!latest || v->releaseTime > latest->releaseTime)) latest = v.get();
  }
  return latest;
}

void VoiceList::MarkPedalHeldForKey(std::int64_t, std::int32_t key) {
  if (!IsKey(key)) return;
  if (Voice* v = FindVoiceForKey(static_cast<std::int16_t>(key))) v->MarkPedalHeld();
}

void VoiceList::PostEventToKeyVoice(std::int64_t time, std::int16_t key, std::int16_t value) {
  if (Voice* v = FindVoiceForKey(key)) v->PostToNoteSource(time, kEventAftertouch, value, key);
}

void VoiceList::ClearVoiceKeyOfModule(ug_base* module) {
  for (const auto& v : voices_) {
    if (v->noteSource != module) continue;
    v->key = 0;
    return;
  }
}

// Reaches all active voices of the key, since overlap mode can have several, whereas aftertouch
// goes to one.
void VoiceList::OnTuningChanged(std::int64_t time, std::int32_t key, std::int32_t tuning) {
  for (const auto& v : voices_)
    if (v->state == Voice::kActive && v->key == key)
      v->PostToNoteSource(time, kEventTuningChange, tuning, key);
}

void VoiceList::DeactivateVoice(std::int64_t time, std::int32_t voiceIndex) {
  Voice* v = VoiceAt(voiceIndex);
  // A voice that has taken a new note by the time its end event arrives is held again and must
  // keep playing.
  if (!v || v->IsHeld()) return;
  SetVoiceControls(time, *v, 0.0f, kKeepGate, -1);
  v->state = Voice::kCut;
}

void VoiceList::SuspendVoice(std::int64_t time, std::int32_t voiceIndex) {
  Voice* v = VoiceAt(voiceIndex);
  if (!v || v->IsHeld()) return;
  v->Deactivate(time);
}

void VoiceList::OnVoiceDeactivated(std::int64_t) {
  if (std::none_of(pendingVelocity_.begin(), pendingVelocity_.end(),
                   [](std::uint8_t v) { return v != 0; }))
    return;
  // The event goes to the note source if it runs early, otherwise to the parameter setter if one
  // exists. Without a target that has an audio master nothing is posted, and the note stays
  // pending.
  ug_base* source = voices_.front()->noteSource;
  ug_base* target =
      source && (source->Flags() & DspFlag::runsEarly) ? source : ExistingParameterSetter();
  if (!target || !target->AudioMaster()) return;
  const std::int64_t at = target->AudioMaster()->SubBlockEndClock();
  target->AddEvent(target->Events().Make(at, kEventPendingNoteOrState));
}

}  // namespace quillon
