#pragma once
// What a DSP patch manager and its parameters need of the DSP structure that owns them: its
// engine and handle, its clock, its voice list, its service modules (parameter setter and
// watcher, patch automator and MIDI automator output) and the plug-in object's current program.
// The structure module implements it.
//
// Threads: GetParameterSetter, AddWatchPin and RouteHostControl while the graph is built (GUI
// thread, engine stopped); everything else on the audio thread, allocating nothing.

#include <cstdint>
#include <string>

#include "engine/patch/ChangeStamp.h"

namespace quillon {

class IQnAudioMaster;
class UPlug;
class dsp_patch_parameter_base;
class ug_base;

class IPatchStructure {
 public:
  // A voice lookup that found no voice.
  static constexpr std::int32_t kNoVoice = -1;

  virtual ~IPatchStructure() = default;

  virtual IQnAudioMaster* AudioMaster() = 0;
  // The structure's handle: "pat2" goes to it.
  virtual std::int32_t Handle() = 0;
  // A time of this structure's clock in the clock of the structure holding `module`.
  virtual std::int64_t TranslateTime(ug_base* module, std::int64_t time) = 0;

  // Voice list. Voices are named by their index, which is also the voice id of their modules.
  virtual std::int32_t VoiceCount() = 0;
  // Starts a note of `key` on a voice the list chooses (it may wait as a pending note).
  virtual void NoteOn(std::int64_t time, std::int32_t key, std::int32_t velocity,
                      std::int32_t mode) = 0;
  // The voice sounding `key`, or kNoVoice.
  virtual std::int32_t FindVoiceForKey(std::int32_t key) = 0;
  // The key-up bookkeeping of a released note.
  virtual void VoiceNoteOff(std::int64_t time, std::int32_t key, std::int32_t mode) = 0;
  virtual void SetVoiceReleaseTime(std::int32_t voice, std::int64_t time) = 0;
  virtual void ReleaseAllVoices(std::int64_t time) = 0;
  // Every module of the opened voices whose parameters this structure owns is told the program.
  virtual void SendProgramChangeToVoices(std::int32_t program) = 0;

  // Service modules.
  virtual ug_base* GetParameterSetter() = 0;
  // A new input of the parameter watcher, wired from `pin`, reports to `parameter`.
  virtual void AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* pin) = 0;
  // Hands a host-control pin to whoever supplies that control; false when nobody does.
  virtual bool RouteHostControl(std::int32_t hostControl, UPlug* pin) = 0;

  // MIDI automator output: each sends nothing when the structure has none.
  virtual bool HasMidiAutomatorOutput() = 0;
  virtual void SendControllerForParameter(float normalised, std::int32_t voiceOrController,
                                          std::int32_t code, const std::u16string& sysex,
                                          std::int32_t noAutomation, std::int32_t* lastSent) = 0;
  virtual void SendProgramChange(std::int32_t program) = 0;
  // Patch automator: host time info every block; the MIDI channel filter (-1 all).
  virtual void RequestHostTimeInfo() = 0;
  virtual void SetPatchAutomatorChannel(std::int32_t channel) = 0;

  // The plug-in object's current program, chosen as change `stamp`.
  virtual void SetPluginProgram(std::int32_t program, ChangeStamp stamp) = 0;
};

}  // namespace quillon
