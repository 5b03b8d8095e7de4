#pragma once
// What a module and its pins need of the DSP structure that contains them; the structure module
// (ug_container) implements it. Calls come while the graph is built (GUI thread) except the voice
// events, which arrive on the audio thread.

#include <cstdint>

namespace quillon {

class IDspPatchManager;
class UPlug;
class ug_base;

class IDspStructure {
 public:
  virtual ~IDspStructure() = default;
  // The structure's parameter setter and default setter modules, made on first use.
  virtual ug_base* GetParameterSetter() = 0;
  virtual ug_base* GetDefaultSetter() = 0;
  // Joins a further wire from `from` into the input `to`, which already has one (a summing adder
  // takes both).
  virtual void ConnectThroughAdder(UPlug* from, UPlug* to) = 0;
  // The voice-end events a module receives for a voice index of this structure: UET_SUSPEND
  // deactivates the voice, UET_DEACTIVATE_VOICE cuts it (both only once it has a release time).
  virtual void SuspendVoice(std::int64_t time, std::int32_t voice) = 0;
  virtual void DeactivateVoice(std::int64_t time, std::int32_t voice) = 0;
  // The patch manager that keeps the parameters of this structure's modules; null without one.
  virtual IDspPatchManager* GetPatchManager() { return nullptr; }
};

}  // namespace quillon
