#pragma once
// The patch manager of a structure inside an oversampled structure that has none of its own: it
// hands parameters and pins to the patch manager around the oversampler module and host-control
// pins to the oversampler's parent structure; every other operation answers nothing or 0.
// Compiled into the container library. Threads: as IDspPatchManager.

#include <cstdint>

#include "engine/module/IDspPatchManager.h"

namespace quillon {

class ug_base;

class DspPatchManagerProxy final : public IDspPatchManager {
 public:
  // The number the oversampler passes first is not used.
  DspPatchManagerProxy(std::int32_t, ug_base* oversampler) : oversampler_(oversampler) {}

  dsp_patch_parameter_base* CreateParameterForPin(const ParameterDescription& parameter,
                                                  const PinDescription& pin) override;
  void ConnectPin(std::int32_t handle, UPlug* pin) override;
  void ConnectPinByHandle(std::int32_t handle, UPlug* pin) override;
  bool ConnectHostControl(std::int32_t hostControl, UPlug* pin) override;

  void SendVoiceParameters(std::int64_t, std::int32_t, bool) override {}
  void BuildHostParameterIndex() override {}
  void OnQueMessage(std::int32_t, my_input_stream&) override {}
  std::int32_t GetMidiChannel() override { return 0; }

 private:
  IDspPatchManager* outer() const;

  ug_base* oversampler_;
};

}  // namespace quillon
