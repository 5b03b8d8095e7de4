#pragma once
// The DSP-side owner of a structure's patch parameters: the current program and MIDI channel,
// the parameters with their host-parameter indices, the controller map from MIDI controller codes
// to parameters with MIDI learn, the voice allocation mode and the retrigger counter.
//
// Program numbers from messages and from the patch automator are checked against the 128
// programs; MIDI channels against -1..15; host indices against the host-parameter list.
// The controller map is a sorted array with room for one entry per parameter, reserved as
// parameters are made, so re-mapping on the audio thread allocates nothing.
//
// Threads: CreateParameter, CreateParameterForPin and the Connect operations while the engine is
// built; BuildHostParameterIndex when it starts; ExportXml and ImportXml outside a block; the
// rest on the audio thread.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/module/IDspPatchManager.h"
#include "engine/patch/IPatchStructure.h"

namespace quillon {

class DspPatchManager final : public IDspPatchManager {
 public:
  static constexpr std::int32_t kPrograms = 128;

  explicit DspPatchManager(IPatchStructure* structure);
  // Owning its structure adapter.
  explicit DspPatchManager(std::unique_ptr<IPatchStructure> structure);
  ~DspPatchManager() override;
  DspPatchManager(const DspPatchManager&) = delete;
  DspPatchManager& operator=(const DspPatchManager&) = delete;

  void BuildHostParameterIndex() override;
  // The voice list's note start: the per-voice values go to the voice (Voice/Trigger only on
  // retrigger, after counting it).
  void SendVoiceParameters(std::int64_t time, std::int32_t key, bool retrigger) override;
  void OnProgramChanged() override;
  void OnQueMessage(std::int32_t id, my_input_stream& stream) override;
  void OnMidiController(std::int64_t time, std::int32_t code, float normalised) override;
  void OnControllerRawValue(std::int64_t time, std::int32_t code, const void* data,
                            std::int32_t size) override;
  std::string ExportXml() override;
  bool ImportXml(std::string_view text, std::string* error) override;
  void SetHostParameterAt(std::int64_t time, std::int32_t index, float normalised) override;
  void SetParameterText(std::int32_t handle, const std::u16string& text) override;
  void SetHostParameterNormalized(std::int32_t index, double value) override;
  dsp_patch_parameter_base* FindParameter(std::int32_t handle) override;
  dsp_patch_parameter_base* CreateParameter(std::int32_t classId) override;
  dsp_patch_parameter_base* CreateParameterForPin(const ParameterDescription& parameter,
                                                  const PinDescription& pin) override;
  void ConnectPin(std::int32_t handle, UPlug* pin) override;
  bool ConnectHostControl(std::int32_t hostControl, UPlug* pin) override;
  void ConnectPinByHandle(std::int32_t handle, UPlug* pin) override;
  void SetProgramNumber(std::int32_t program) override { SetProgramNumbered(program, kNoStamp); }
  // The program a new engine starts on, with the number of its choice.
  void SetProgramNumbered(std::int32_t program, ChangeStamp stamp);
  std::int32_t GetProgram() override { return program_; }
  // A MIDI program change takes its number here, when it is made.
  void SetProgram(std::int32_t program) override;
  void SetHostProgram(std::int32_t program, ChangeStamp stamp) override;
  void SetMidiChannel(std::int32_t channel) override;
  std::int32_t GetMidiChannel() override { return midiChannel_; }
  void SetVoiceAllocationMode(std::int32_t mode) override { allocationMode_ = mode; }
  std::int32_t GetVoiceAllocationMode() override { return allocationMode_; }
  void RemapAutomation(dsp_patch_parameter_base* parameter, std::int32_t code) override;
  IPatchStructure* GetContainer() override { return structure_; }

  // "setp" and the DSP-side program change: nothing for the current or an invalid program.
  void ChangeProgram(std::int32_t program);

  IPatchStructure* Structure() const { return structure_; }
  const std::vector<std::unique_ptr<dsp_patch_parameter_base>>& Parameters() const {
    return parameters_;
  }
  dsp_patch_parameter_base* LearnTarget() const { return learnTarget_; }
  std::int32_t RetriggerCount() const { return retriggerCounter_; }

 private:
  using ControllerEntry = std::pair<std::int32_t, dsp_patch_parameter_base*>;

  dsp_patch_parameter_base* adopt(std::unique_ptr<dsp_patch_parameter_base> parameter);
  dsp_patch_parameter_base* hostParameter(std::int32_t index) const;
  // Calls visit(parameter) for every parameter mapped to exactly `code`, in insertion order.
  template <typename Visit>
  void forEachMapped(std::int32_t code, Visit&& visit) const;
  void sendLearnt(dsp_patch_parameter_base* parameter, std::int32_t code);

  std::unique_ptr<IPatchStructure> ownedStructure_;
  std::vector<std::unique_ptr<dsp_patch_parameter_base>> parameters_;
  std::vector<dsp_patch_parameter_base*> perVoice_;
  dsp_patch_parameter_base* learnTarget_ = nullptr;
  std::vector<ControllerEntry> controllers_;  // sorted by code, equal codes in insertion order
  IPatchStructure* structure_;
  std::int32_t program_ = 0;
  ChangeStamp programStamp_ = kNoStamp;  // the number of program_'s choice
  std::int32_t midiChannel_ = -1;
  std::int32_t allocationMode_;
  std::int32_t retriggerCounter_ = 0;
  std::vector<dsp_patch_parameter_base*> hostParameters_;
};

}  // namespace quillon
