#pragma once
// The patch manager's owner for a structure document: handles and the GUI-to-DSP queue from the
// structure's document, settings from the structure, and the plug-in's hooks when the plug-in
// object has given them (else 128 programs and nothing to tell). The queue comes from the
// document, which gives it to whichever host thread holds the document now. GUI thread, or a
// thread holding the document's lock.

#include <cstdint>

#include "engine/handles/HandleRegistry.h"
#include "patches/IPatchOwner.h"

namespace quillon {

class CContainer;

class ContainerPatchOwner final : public IPatchOwner {
 public:
  explicit ContainerPatchOwner(CContainer& structure) : structure_(structure) {}

  void SetPlugin(IPatchPlugin* plugin) { plugin_ = plugin; }

  HandleRegistry& GetHandleRegistry() override;
  bool HasEngine() override;
  interThreadQue* GetDspQueue() override;
  CDocOb* GetStructureObject() override;
  std::int32_t GetStructureHandle() override;
  void OnPatchesChanged() override;
  bool IgnoresProgramChange(CDocOb* module) override;
  bool IsOlderSdkModule(CDocOb* module) override;

  std::int32_t GetProgramCount() override;
  void SetPluginProgram(std::int32_t program, ChangeStamp stamp) override;
  void UpdateHostDisplay() override;
  void OnParameterChanged(PatchParameter_base& parameter, std::int32_t field) override;
  ChangeStamp NextChangeStamp() override;
  void OnValueStored(const PatchParameter_base& parameter, std::int32_t patch) override;
  void OnPatchCommand(std::int32_t command) override;

 private:
  CContainer& structure_;
  IPatchPlugin* plugin_ = nullptr;
  // For a structure outside a document (being built or read).
  HandleRegistry detached_;
};

}  // namespace quillon
