#pragma once
// What a patch manager needs of the structure that owns it, and through the structure of the
// document, the application and the plug-in object: handles, the GUI-to-DSP queue, the plug-in's
// programs and host display, patch commands and the settings that shape parameter storage.
// The structure document implements it. GUI thread only.

#include <cstdint>

namespace quillon {

class CDocOb;
class HandleRegistry;
class PatchParameter_base;
class interThreadQue;

class IPatchOwner {
 public:
  virtual ~IPatchOwner() = default;

  // The document's registry: every parameter's handle is entered there.
  virtual HandleRegistry& GetHandleRegistry() = 0;
  // The GUI-to-DSP queue while an engine exists and the caller is its writer (the GUI thread);
  // null otherwise, and then nothing is sent: the values reach the DSP side when the engine is
  // next built.
  virtual interThreadQue* GetDspQueue() = 0;
  // The structure's document object: the owner of its own host-control parameters (may be null).
  virtual CDocOb* GetStructureObject() = 0;
  // The structure's handle, to which "setp" and "setc" are addressed.
  virtual std::int32_t GetStructureHandle() = 0;
  // The plug-in object's number of programs (at most 128).
  virtual std::int32_t GetProgramCount() = 0;
  // The plug-in object's current program; then the host is asked to refresh its display.
  virtual void SetPluginProgram(std::int32_t program) = 0;
  virtual void UpdateHostDisplay() = 0;
  // The structure's patches changed (program, names).
  virtual void OnPatchesChanged() = 0;
  // "Copy Patch" 1, "Load Inst" 2, "Save Inst" 3, "Load Bank" 4, "Save Bank" 5.
  virtual void OnPatchCommand(std::int32_t command) = 0;
  // True when the structure holding `module`, or an enclosing one, ignores program change.
  virtual bool IgnoresProgramChange(CDocOb* module) = 0;
  // The module's type comes from an older-SDK module library.
  virtual bool IsOlderSdkModule(CDocOb* module) = 0;
  // A field of a parameter changed; the plug-in object reports a host-visible value to the host.
  virtual void OnParameterChanged(PatchParameter_base& parameter, std::int32_t field) = 0;
};

}  // namespace quillon
