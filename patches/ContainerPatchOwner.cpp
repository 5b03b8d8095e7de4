/*
 * Answers what a patch manager asks of its owner, taking handles, engine state and queue from the
 * structure's document and passing the plug-in hooks on to plugin_. The document is looked up
 * again on each call, so answers follow a structure that enters or leaves one. Both the document
 * and plugin_ may be null, and the methods that use them then fall back to a default or do
 * nothing.
 */
#include "patches/ContainerPatchOwner.h"

#include "document/docob/IDocument.h"
#include "document/structure/CContainer.h"
#include "patches/files/ContainerPatchFiles.h"
#include "registry/Module_Info.h"

namespace quillon {

HandleRegistry& ContainerPatchOwner::GetHandleRegistry() {
  IDocument* document = structure_.GetDocument();
  // A caller that keeps this reference from before the structure had a document goes on using
  // detached_, not the document's registry.
  return document ? document->GetHandleRegistry() : detached_;
}

bool ContainerPatchOwner::HasEngine() {
  IDocument* document = structure_.GetDocument();
  return document && document->GetEngine();
}

interThreadQue* ContainerPatchOwner::GetDspQueue() {
  // The document knows which thread may write its queue now.
  IDocument* document = structure_.GetDocument();
  return document ? document->GetGuiToDspQueue() : nullptr;
}

CDocOb* ContainerPatchOwner::GetStructureObject() { return &structure_; }

std::int32_t ContainerPatchOwner::GetStructureHandle() { return structure_.GetHandle(); }

void ContainerPatchOwner::OnPatchesChanged() {
  structure_.NotifyChange(docob_code::kProgramList, 0);
}

bool ContainerPatchOwner::IgnoresProgramChange(CDocOb* module) {
  CDocOb* parent = module ? module->GetParent() : nullptr;
  // A null module or one without a parent is judged by structure_ itself; a parent that is not a
  // CContainer gives a null holder and so false.
  auto* holder = parent ? dynamic_cast<CContainer*>(parent) : &structure_;
  return holder && holder->IgnoresProgramChange();
}

bool ContainerPatchOwner::IsOlderSdkModule(CDocOb* module) {
  Module_Info* type = module ? module->GetModuleType() : nullptr;
  return type && type->GetSdkVersion() == 1;
}

std::int32_t ContainerPatchOwner::GetProgramCount() {
  return plugin_ ? plugin_->GetProgramCount() : 128;
}

void ContainerPatchOwner::SetPluginProgram(std::int32_t program, ChangeStamp stamp) {
  if (plugin_) plugin_->SetPluginProgram(program, stamp);
}

void ContainerPatchOwner::UpdateHostDisplay() {
  if (plugin_) plugin_->UpdateHostDisplay();
}

void ContainerPatchOwner::OnParameterChanged(PatchParameter_base& parameter, std::int32_t field) {
  if (plugin_) plugin_->OnParameterChanged(parameter, field);
}

ChangeStamp ContainerPatchOwner::NextChangeStamp() {
  return plugin_ ? plugin_->NextChangeStamp() : kNoStamp;
}

void ContainerPatchOwner::OnValueStored(const PatchParameter_base& parameter, std::int32_t patch) {
  if (plugin_) plugin_->OnValueStored(parameter, patch);
}

void ContainerPatchOwner::OnPatchCommand(std::int32_t command) {
  // The command runs with or without a plug-in, which hears of it only after RunPatchCommand
  // returns.
  RunPatchCommand(std::make_shared<ContainerPatchFiles>(structure_), command);
  if (plugin_) plugin_->OnPatchCommand(command);
}

}  // namespace quillon
