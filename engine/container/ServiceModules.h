#pragma once
// What a structure needs of the service modules it makes for itself, and of the note sources its
// voices are built around. Their classes belong to the control and MIDI modules; each implements
// the interface named here, and the structure finds it by dynamic_cast on the module it made
// through the registry. A module that lacks the interface is simply not told.
//
// Threads: the build-time calls while the graph is built; SetMidiChannel also on the audio thread
// ("setc").

#include <cstdint>

namespace quillon {

class UPlug;
class Voice;
class ug_base;

// "QN Patch Automator".
class IPatchAutomator {
 public:
  virtual ~IPatchAutomator() = default;
  // -1 for all channels.
  virtual void SetMidiChannel(std::int32_t channel) = 0;
};

// "MIDI Automator Output": sends what the patch automator asks for on its MIDI output.
class IMidiAutomatorOutput {
 public:
  virtual ~IMidiAutomatorOutput() = default;
  virtual void SetMidiChannel(std::int32_t channel) = 0;
  virtual void SetPatchAutomator(ug_base* automator) = 0;
};

// "QN Patch Parameter Setter": drives the module inputs fed by host controls.
class IParameterSetter {
 public:
  virtual ~IParameterSetter() = default;
  virtual void ConnectHostControl(std::int32_t hostControl, UPlug* plug) = 0;
};

// "VoiceMonitor": watches one voice for silence after its release.
class IVoiceMonitor {
 public:
  virtual ~IVoiceMonitor() = default;
  virtual void SetVoice(Voice* voice) = 0;
};

// "Drum Trigger": a note source that gives each drum group's modules a voice number from 1 up.
class IDrumTrigger {
 public:
  virtual ~IDrumTrigger() = default;
  virtual void AssignDrumVoices() = 0;
};

}  // namespace quillon
