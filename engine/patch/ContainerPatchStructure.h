#pragma once
// The DSP structure (ug_container) as its patch manager and parameters see it, and the making of
// a structure's DSP patch manager. Compiled into the container library.
// Threads: as IPatchStructure; AttachDspPatchManager while the engine is built.

#include "engine/patch/DspPatchManager.h"
#include "engine/patch/VoiceListPatchStructure.h"

namespace quillon {

class ug_container;

class ContainerPatchStructure final : public VoiceListPatchStructure {
 public:
  explicit ContainerPatchStructure(ug_container& container);

  IQnAudioMaster* AudioMaster() override;
  std::int32_t Handle() override;
  ug_base* GetParameterSetter() override;
  void AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* pin) override;
  bool RouteHostControl(std::int32_t hostControl, UPlug* pin) override;
  bool HasMidiAutomatorOutput() override;
  void SendControllerForParameter(float normalised, std::int32_t voiceOrController,
                                  std::int32_t code, const std::u16string& sysex,
                                  std::int32_t noAutomation, std::int32_t* lastSent) override;
  void SendProgramChange(std::int32_t program) override;
  void RequestHostTimeInfo() override;
  void SetPatchAutomatorChannel(std::int32_t channel) override;
  void SetPluginProgram(std::int32_t program, ChangeStamp stamp) override;

 private:
  ug_container& container_;
};

// A DSP patch manager for the structure, set as its own; returned for the builder to fill.
DspPatchManager& AttachDspPatchManager(ug_container& container);

}  // namespace quillon
