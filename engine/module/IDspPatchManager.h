#pragma once
// The DSP side of a structure's patch manager: DspPatchManager (engine/patch), or inside an
// oversampled structure without one of its own DspPatchManagerProxy. The structure uses the first
// group (program and channel messages from the GUI, the MIDI channel, host controls its parameters
// supply, the host-parameter index built when the engine starts); voice starts reach it as the
// voice list's listener. The other operations (parameters, pins, programs, controllers, preset
// text) answer nothing or 0 unless the manager has parameters of its own.
//
// Threads: parameter and pin set-up, ConnectHostControl and BuildHostParameterIndex while the graph
// is built and opened; ExportXml and ImportXml outside a block (they allocate); everything else on
// the audio thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/patch/ChangeStamp.h"
#include "engine/voices/IVoiceListener.h"

namespace quillon {

class IPatchStructure;
class PinDescription;
class UPlug;
class dsp_patch_parameter_base;
class my_input_stream;
struct ParameterDescription;

class IDspPatchManager : public IVoiceListener {
 public:
  // ---- What the structure uses ----
  // Engine start: the host-parameter list, time-info requests and first values at time 0.
  virtual void BuildHostParameterIndex() = 0;
  // "setp" and the other messages addressed to the structure's patch memory.
  virtual void OnQueMessage(std::int32_t id, my_input_stream& stream) = 0;
  // The parameter bound to that host control takes the pin; false when none is.
  virtual bool ConnectHostControl(std::int32_t hostControl, UPlug* pin) = 0;
  // -1 for all channels, else 0..15.
  virtual std::int32_t GetMidiChannel() = 0;

  // ---- Parameters and pins ----
  virtual dsp_patch_parameter_base* FindParameter(std::int32_t) { return nullptr; }
  // A parameter of a persistence class id (20-24, 28), owned by the manager.
  virtual dsp_patch_parameter_base* CreateParameter(std::int32_t) { return nullptr; }
  // A local parameter for a module pin without an editor twin; null for datatypes without one.
  virtual dsp_patch_parameter_base* CreateParameterForPin(const ParameterDescription&,
                                                          const PinDescription&) {
    return nullptr;
  }
  virtual void ConnectPin(std::int32_t, UPlug*) {}
  virtual void ConnectPinByHandle(std::int32_t, UPlug*) {}
  virtual void SetParameterText(std::int32_t, const std::u16string&) {}
  // A parameter's automation code changed (-2: it waits for MIDI learn).
  virtual void RemapAutomation(dsp_patch_parameter_base*, std::int32_t) {}

  // ---- Programs, voices and controllers ----
  // The structure started: every value that is not per-voice is applied again.
  virtual void OnProgramChanged() {}
  virtual void SetProgramNumber(std::int32_t) {}
  virtual std::int32_t GetProgram() { return 0; }
  // A program change from the DSP side (MIDI): the plug-in's program, the values, "pat2".
  virtual void SetProgram(std::int32_t) {}
  // As SetProgram, for a program the host chose as change `stamp` (ChangeStamp.h): dropped where
  // a newer choice is held.
  virtual void SetHostProgram(std::int32_t, ChangeStamp) {}
  virtual void SetMidiChannel(std::int32_t) {}
  virtual void SetVoiceAllocationMode(std::int32_t) {}
  virtual std::int32_t GetVoiceAllocationMode() { return 0; }
  virtual void OnMidiController(std::int64_t, std::int32_t, float) {}
  virtual void OnControllerRawValue(std::int64_t, std::int32_t, const void*, std::int32_t) {}
  virtual void SetHostParameterAt(std::int64_t, std::int32_t, float) {}
  virtual void SetHostParameterNormalized(std::int32_t, double) {}
  virtual IPatchStructure* GetContainer() { return nullptr; }

  // ---- Preset text (UTF-8 XML) ----
  virtual std::string ExportXml() { return {}; }
  // False with a message in `error` when the text is not a preset; then nothing changed.
  virtual bool ImportXml(std::string_view, std::string* error) {
    if (error) *error = "This structure keeps no parameters.";
    return false;
  }
};

}  // namespace quillon
