#pragma once
// The patch manager of a structure inside an oversampled structure that has none of its own: it
// hands parameters and pins to the patch manager around the oversampler and host-control pins to
// the oversampler's parent structure; every other operation answers nothing or 0.
// Threads: as IDspPatchManager.

#include "engine/patch/IDspPatchManager.h"

namespace quillon {

class DspPatchManagerProxy final : public IDspPatchManager {
 public:
  // `outer`: the oversampler's patch manager; `parent`: the oversampler's parent structure.
  DspPatchManagerProxy(IDspPatchManager* outer, IPatchStructure* parent)
      : outer_(outer), parent_(parent) {}

  dsp_patch_parameter_base* CreateParameterForPin(const ParameterDescription& parameter,
                                                  const InterfaceObject& pin) override;
  void ConnectPin(std::int32_t handle, UPlug* pin) override;
  void ConnectPinByHandle(std::int32_t handle, UPlug* pin) override;
  bool ConnectHostControl(std::int32_t hostControl, UPlug* pin) override;

  void BuildHostParameterIndex() override {}
  void SendVoiceParameters(std::int64_t, std::int32_t, std::int32_t, bool) override {}
  void OnProgramChanged() override {}
  void OnQueMessage(std::int32_t, my_input_stream&) override {}
  void OnMidiController(std::int64_t, std::int32_t, float) override {}
  void OnControllerRawValue(std::int64_t, std::int32_t, const void*, std::int32_t) override {}
  std::string ExportXml() override { return {}; }
  bool ImportXml(std::string_view, std::string*) override { return false; }
  void SetHostParameterAt(std::int64_t, std::int32_t, float) override {}
  void SetParameterText(std::int32_t, const std::u16string&) override {}
  void SetHostParameterNormalized(std::int32_t, double) override {}
  dsp_patch_parameter_base* FindParameter(std::int32_t) override { return nullptr; }
  dsp_patch_parameter_base* CreateParameter(std::int32_t) override { return nullptr; }
  void SetProgramNumber(std::int32_t) override {}
  std::int32_t GetProgram() override { return 0; }
  void SetProgram(std::int32_t) override {}
  void SetMidiChannel(std::int32_t) override {}
  std::int32_t GetMidiChannel() override { return 0; }
  void SetVoiceAllocationMode(std::int32_t) override {}
  std::int32_t GetVoiceAllocationMode() override { return 0; }
  void RemapAutomation(dsp_patch_parameter_base*, std::int32_t) override {}
  IPatchStructure* GetContainer() override { return nullptr; }

 private:
  IDspPatchManager* outer_;
  IPatchStructure* parent_;
};

}  // namespace quillon
