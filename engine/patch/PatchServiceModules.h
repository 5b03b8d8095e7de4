#pragma once
// What DSP-side parameters need of the service modules of their structure and of the plug-in
// shell, beyond what the structure itself uses (engine/container/ServiceModules.h). The module
// classes and the shell implement these; the structure adapter finds them by dynamic_cast, and a
// module or shell without the interface is simply not asked.
// Threads: AddWatchPin while the graph is built; the rest on the audio thread.

#include <cstdint>
#include <string>

#include "engine/patch/ChangeStamp.h"

namespace quillon {

class UPlug;
class dsp_patch_parameter_base;

// "QN Patch Parameter Watcher": a new input wired from `pin` reports every change to the
// parameter (dsp_patch_parameter_base::SetValueFromDsp).
class IParameterWatcher {
 public:
  virtual ~IParameterWatcher() = default;
  virtual void AddWatchPin(dsp_patch_parameter_base* parameter, UPlug* pin) = 0;
};

// "MIDI Automator Output": parameter changes and program changes as MIDI output.
class IParameterMidiOutput {
 public:
  virtual ~IParameterMidiOutput() = default;
  // As CC, RPN, NRPN or SysEx by the code's type; nothing for a flagged change unless the owner
  // asks for all changes. `lastSent` is the parameter's cell for the voice: the value it last made
  // this module send, compared and updated here.
  virtual void SendControllerForParameter(float normalised, std::int32_t voiceOrController,
                                          std::int32_t code, const std::u16string& sysex,
                                          std::int32_t noAutomation, std::int32_t* lastSent) = 0;
  virtual void SendProgramChange(std::int32_t program) = 0;
};

// "QN Patch Automator": host time info delivered every block from now on.
class IHostTimeRequester {
 public:
  virtual ~IHostTimeRequester() = default;
  virtual void RequestHostTimeInfo() = 0;
};

// The plug-in object, reached through the application (IQnShellDsp): its current program.
class IPluginProgram {
 public:
  virtual ~IPluginProgram() = default;
  // Audio thread: the DSP side of the structure with this handle changed program (a MIDI program
  // change, or the host's), as change `stamp`; the plug-in's program follows when it is that
  // structure's and the change is not older than the plug-in's.
  virtual void SetCurrentProgram(std::int32_t structure, std::int32_t program,
                                 ChangeStamp stamp) = 0;
};

}  // namespace quillon
