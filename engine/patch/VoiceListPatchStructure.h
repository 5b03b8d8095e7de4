#pragma once
// The voice part of IPatchStructure over a structure's voice list: notes started and released by
// gate parameters, voices found by key, the structure's program told to its voices, and times
// translated into the clock of a pin owner's structure. A structure's adapter derives from it and
// supplies the rest (engine, service modules, MIDI automator output, plug-in program).
// Threads: as IPatchStructure.

#include "engine/patch/IPatchStructure.h"

namespace quillon {

class IDspStructure;
class VoiceList;

class VoiceListPatchStructure : public IPatchStructure {
 public:
  // `owner`: the structure whose parameters the manager holds (its modules are told programs).
  VoiceListPatchStructure(VoiceList& voices, IDspStructure* owner)
      : voices_(voices), owner_(owner) {}

  std::int64_t TranslateTime(ug_base* module, std::int64_t time) override;
  std::int32_t VoiceCount() override;
  void NoteOn(std::int64_t time, std::int32_t key, std::int32_t velocity,
              std::int32_t mode) override;
  std::int32_t FindVoiceForKey(std::int32_t key) override;
  void VoiceNoteOff(std::int64_t time, std::int32_t key, std::int32_t mode) override;
  void SetVoiceReleaseTime(std::int32_t voice, std::int64_t time) override;
  void ReleaseAllVoices(std::int64_t time) override;
  void SendProgramChangeToVoices(std::int32_t program) override;

 protected:
  VoiceList& Voices() { return voices_; }

 private:
  VoiceList& voices_;
  IDspStructure* owner_;
};

}  // namespace quillon
