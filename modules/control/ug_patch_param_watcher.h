#pragma once
// "QN Patch Parameter Watcher": the sink of every module output bound to a patch parameter in its
// structure. Each watched output feeds one input plug here (from position 3); a new value is
// written into the parameter, which marks the patch dirty and reports it to the GUI. An output of
// a per-voice module writes under the structure's current virtual voice id, and a new voice id
// writes every such value again under it.
//
// Threads: AddWatchPin while the graph is built; the rest on the audio thread.

#include <cstdint>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "engine/patch/PatchServiceModules.h"

namespace quillon {

class ug_patch_param_watcher : public ug_base, public IParameterWatcher {
 public:
  static constexpr std::int32_t kVoiceIdPin = 2;
  static constexpr std::int32_t kFirstWatch = 3;

  ug_patch_param_watcher();
  ug_base* Create() override { return new ug_patch_param_watcher; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void AllocateBuffers() override { AllocateAllPlugBuffers(); }
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;

  void AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* output) override;

 private:
  void Write(std::size_t watch);
  void ConnectToAutomatorOutput();

  std::int32_t voiceId_ = 0;
  std::vector<dsp_patch_parameter_base*> watched_;  // entry i: plug kFirstWatch + i
};

}  // namespace quillon
