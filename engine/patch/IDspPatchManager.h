#pragma once
// The patch manager of a DSP structure as its structure, its modules and the host-parameter
// wrappers see it: DspPatchManager, or inside an oversampled structure DspPatchManagerProxy.
// Threads: the parameter and pin set-up while the engine is built; the rest on the audio thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class IPatchStructure;
class InterfaceObject;
class UPlug;
class dsp_patch_parameter_base;
class my_input_stream;
struct ParameterDescription;

class IDspPatchManager {
 public:
  virtual ~IDspPatchManager() = default;

  // Engine start: the host-parameter list, time-info requests and first values at time 0.
  virtual void BuildHostParameterIndex() = 0;
  // A voice started for `key`: the per-voice values go to it (Voice/Trigger only on retrigger).
  virtual void SendVoiceParameters(std::int64_t time, std::int32_t key, std::int32_t unused,
                                   bool retrigger) = 0;
  // The structure started: every value that is not per-voice is applied again.
  virtual void OnProgramChanged() = 0;
  // "setp", "setc", "hppc"; other ids are not read.
  virtual void OnQueMessage(std::int32_t id, my_input_stream& stream) = 0;
  virtual void OnMidiController(std::int64_t time, std::int32_t code, float normalised) = 0;
  virtual void OnControllerRawValue(std::int64_t time, std::int32_t code, const void* data,
                                    std::int32_t size) = 0;
  // Preset text (UTF-8 XML). Both allocate: not inside a block.
  virtual std::string ExportXml() = 0;
  // False with a message in `error` when the text is not a preset; then nothing changed.
  virtual bool ImportXml(std::string_view text, std::string* error) = 0;
  virtual void SetHostParameterAt(std::int64_t time, std::int32_t index, float normalised) = 0;
  virtual void SetParameterText(std::int32_t handle, const std::u16string& text) = 0;
  virtual void SetHostParameterNormalized(std::int32_t index, double value) = 0;
  virtual dsp_patch_parameter_base* FindParameter(std::int32_t handle) = 0;
  virtual dsp_patch_parameter_base* CreateParameter(std::int32_t classId) = 0;
  virtual dsp_patch_parameter_base* CreateParameterForPin(const ParameterDescription& parameter,
                                                          const InterfaceObject& pin) = 0;
  virtual void ConnectPin(std::int32_t handle, UPlug* pin) = 0;
  virtual bool ConnectHostControl(std::int32_t hostControl, UPlug* pin) = 0;
  virtual void ConnectPinByHandle(std::int32_t handle, UPlug* pin) = 0;
  virtual void SetProgramNumber(std::int32_t program) = 0;
  virtual std::int32_t GetProgram() = 0;
  // A program change from the DSP side (MIDI): the plug-in's program, the values, "pat2".
  virtual void SetProgram(std::int32_t program) = 0;
  virtual void SetMidiChannel(std::int32_t channel) = 0;
  virtual std::int32_t GetMidiChannel() = 0;
  virtual void SetVoiceAllocationMode(std::int32_t mode) = 0;
  virtual std::int32_t GetVoiceAllocationMode() = 0;
  // A parameter's automation code changed (-2: it waits for MIDI learn).
  virtual void RemapAutomation(dsp_patch_parameter_base* parameter, std::int32_t code) = 0;
  virtual IPatchStructure* GetContainer() = 0;
};

}  // namespace quillon
