#pragma once
// What a patch manager needs of the structure that owns it, and through the structure of the
// document and the plug-in object: handles, the GUI-to-DSP queue, the settings that shape
// parameter storage, and the plug-in's hooks (IPatchPlugin). For a structure document it is
// ContainerPatchOwner; tests give their own. GUI thread only.

#include <cstdint>

#include "patches/IPatchPlugin.h"

namespace quillon {

class CDocOb;
class HandleRegistry;
class interThreadQue;

class IPatchOwner : public IPatchPlugin {
 public:
  // The document's registry: every parameter's handle is entered there.
  virtual HandleRegistry& GetHandleRegistry() = 0;
  // True while an engine exists.
  virtual bool HasEngine() = 0;
  // The GUI-to-DSP queue while an engine exists and the caller is its writer (the thread holding
  // the document); null otherwise, and then nothing is sent.
  virtual interThreadQue* GetDspQueue() = 0;
  // The structure's document object: the owner of its own host-control parameters (may be null).
  virtual CDocOb* GetStructureObject() = 0;
  // The structure's handle, to which "setp" and "setc" are addressed.
  virtual std::int32_t GetStructureHandle() = 0;
  // The structure's patches changed (program, names).
  virtual void OnPatchesChanged() = 0;
  // True when the structure holding `module`, or an enclosing one, ignores program change.
  virtual bool IgnoresProgramChange(CDocOb* module) = 0;
  // The module's type comes from an older-SDK module library.
  virtual bool IsOlderSdkModule(CDocOb* module) = 0;
};

}  // namespace quillon
