/*
 * Passes the note, voice and time requests of patch parameters on to the structure's voice list.
 * It keeps no voice state of its own and checks keys and voice indexes where the list is searched
 * or indexed.
 */
#include "engine/patch/VoiceListPatchStructure.h"

#include "engine/module/ug_base.h"
#include "engine/voices/VoiceList.h"

namespace quillon {

std::int64_t VoiceListPatchStructure::TranslateTime(ug_base* module, std::int64_t time) {
  // Without a module there is no structure to translate for, so the time comes back unchanged.
  return module ? voices_.TranslateTime(module->Parent(), time) : time;
}

std::int32_t VoiceListPatchStructure::VoiceCount() { return voices_.GetVoiceCount(); }

void VoiceListPatchStructure::NoteOn(std::int64_t time, std::int32_t key, std::int32_t velocity,
                                     std::int32_t mode) {
  voices_.NoteOn(time, key, velocity, mode, -1);
}

std::int32_t VoiceListPatchStructure::FindVoiceForKey(std::int32_t key) {
  // Checked before the narrowing cast: 65596 would otherwise wrap to key 60 and find the wrong
  // voice.
  if (key < 0 || key > 127) return kNoVoice;
  const Voice* voice = voices_.FindVoiceForKey(static_cast<std::int16_t>(key));
  return voice ? voice->index : kNoVoice;
}

void VoiceListPatchStructure::VoiceNoteOff(std::int64_t time, std::int32_t key, std::int32_t mode) {
  voices_.VoiceNoteOff(time, key, mode);
}

void VoiceListPatchStructure::SetVoiceReleaseTime(std::int32_t voice, std::int64_t time) {
  // An index outside the list, such as a negative one, is ignored rather than used to fetch a
  // voice.
  if (voice >= 0 && voice < voices_.GetVoiceCount()) voices_.GetVoice(voice).SetReleaseTime(time);
}

void VoiceListPatchStructure::ReleaseAllVoices(std::int64_t time) {
  voices_.ReleaseVoiceForKey(time, -1);
}

void VoiceListPatchStructure::SendProgramChangeToVoices(std::int32_t) {
  voices_.SendProgramChange(owner_);
}

}  // namespace quillon
