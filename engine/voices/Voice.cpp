/*
 * Moves one voice through its note states and passes events to its note source. A releaseTime of
 * kHeld is what marks a note as held; NoteOff, SetReleaseTime and Cut replace it, and Deactivate
 * does nothing until that has happened.
 */
#include "engine/voices/Voice.h"

#include "engine/module/IDspStructure.h"
#include "engine/events/TimedEvent.h"
#include "engine/module/ug_base.h"
#include "engine/voices/VoiceList.h"

namespace quillon {

Voice::Voice(VoiceList& list, std::int32_t i) : index(i), list_(list) {}

Voice::~Voice() = default;

void Voice::NoteOn(std::int64_t time, std::int32_t k) {
  key = static_cast<std::int16_t>(k);
  noteOnTime = time;
  releaseTime = kHeld;
  pedalHeld = false;
  // Tested before state is overwritten: a cut or still active voice has not been through
  // Deactivate, so it restarts without a resume.
  if (state == kFree) ResumePerVoiceModules();
  state = kActive;
}

void Voice::NoteOff(std::int64_t time) {
  pedalHeld = false;
  releaseTime = time;
  PostToNoteSource(time, kEventNoteOff, 0, key);
}

void Voice::SetReleaseTime(std::int64_t time) {
  releaseTime = time;
  pedalHeld = false;
}

void Voice::Cut(std::int64_t time) {
  releaseTime = time;
  pedalHeld = false;
  state = kCut;
}

void Voice::Deactivate(std::int64_t time) {
  if (IsHeld() || state == kFree) return;
  for (const auto& m : modules)
    if (m->Flags() & DspFlag::perVoice) m->Suspend(time);
  // The voice is marked free before its owner is told, so a note started on it from that call
  // resumes the modules just suspended.
  state = kFree;
  releaseTime = 0;
  VoiceList* owner = noteSource ? dynamic_cast<VoiceList*>(noteSource->Parent()) : nullptr;
  if (owner) owner->OnVoiceDeactivated(time);
}

bool Voice::SetNoteSourceIfNone(ug_base* module) {
  if (noteSource) return true;
  noteSource = module;
  return false;
}

void Voice::PostToNoteSource(std::int64_t time, std::int32_t type, std::int32_t parm1,
                             std::int32_t parm2, std::int32_t parm3) {
  if (!noteSource) return;
  noteSource->AddEvent(noteSource->Events().Make(time, type, parm1, parm2, parm3));
}

}  // namespace quillon
