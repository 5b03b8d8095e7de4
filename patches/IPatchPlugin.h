#pragma once
// What a patch manager needs of the plug-in object: its programs, the host's display, the host
// parameters a change must reach, and the patch commands (program and bank files). The plug-in
// object implements it and gives it to the top structure's patch manager
// (CPatchManager::SetPlugin). GUI thread only.

#include <cstdint>

#include "engine/patch/ChangeStamp.h"

namespace quillon {

class PatchParameter_base;

class IPatchPlugin {
 public:
  virtual ~IPatchPlugin() = default;
  // The plug-in object's number of programs (at most 128).
  virtual std::int32_t GetProgramCount() = 0;
  // The plug-in object's current program, chosen as change `stamp`.
  virtual void SetPluginProgram(std::int32_t program, ChangeStamp stamp) = 0;
  // audioMasterUpdateDisplay.
  virtual void UpdateHostDisplay() = 0;
  // A field of a parameter changed; a host-visible value goes to the host (unless the change
  // came from the host or from the DSP side: NoAutomation()).
  virtual void OnParameterChanged(PatchParameter_base& parameter, std::int32_t field) = 0;
  // The next number of the plug-in's order of changes (ChangeStamp.h); none without a plug-in.
  virtual ChangeStamp NextChangeStamp() { return kNoStamp; }
  // Voice 0's value of the parameter in `patch` changed, any patch (PatchParameter_base::StampOf
  // gives its number).
  virtual void OnValueStored(const PatchParameter_base& /*parameter*/, std::int32_t /*patch*/) {}
  // "Copy Patch" 1, "Load Inst" 2, "Save Inst" 3, "Load Bank" 4, "Save Bank" 5.
  virtual void OnPatchCommand(std::int32_t command) = 0;
};

}  // namespace quillon
