/*
 * Gives every object of the document tree its default behaviour, much of it empty answers for
 * subclasses to replace. The document and the patch manager are found by asking the parent, which
 * by default asks its own, so both are null when that chain ends without an answer. NotifyChange
 * tells the document and then the observers, while a change of selection goes to the observers
 * alone. Idle listing needs a document at the time of the request, and that document is remembered
 * for destruction.
 */
#include "document/docob/CDocOb.h"

#include "document/docob/IDocument.h"
#include "document/docob/IStructure.h"
#include "document/docob/ModuleTypeLink.h"
#include "engine/handles/HandleRegistry.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CDocOb, platform::CObject, 1)

CDocOb::CDocOb(Module_Info* moduleType) : moduleType_(moduleType) {}

CDocOb::~CDocOb() {
  // The application would otherwise call a destroyed object on its next tick.
  if (idleDocument_) idleDocument_->RemoveIdleClient(this);
}

void CDocOb::Serialize(platform::CArchive& ar) {
  // File version 110000 returns here with module type and handle untouched; 110001 reads both, the
  // type before the handle.
  if (LoadingFileVersion() < kFirstVersionWithModuleType) return;
  moduleType_ = ReadModuleTypeReference(ar);
  std::int32_t handle = 0;
  ar >> handle;
  SetHandle(handle);
}

void CDocOb::RegisterHandle(bool /*flag*/) {
  if (IDocument* document = GetDocument()) document->GetHandleRegistry().Register(this);
}

void CDocOb::ConnectParameters(bool connect) {
  if (connect) return;
  if (IDocument* document = GetDocument())
    document->GetHandleRegistry().AssignHandle(this, HandleRegistry::Pick::random);
}

IDocument* CDocOb::GetDocument() { return parent_ ? parent_->GetDocument() : nullptr; }

platform::RECT CDocOb::GetBounds(std::int32_t /*viewKind*/) { return {}; }

void CDocOb::ShowInView(CVisualOb* /*view*/) {}

void CDocOb::Delete() {
  // Taken while the object is still in the tree: the document is reached through the parent, and
  // neither it nor the handle can be asked for after the delete.
  IDocument* document = GetDocument();
  const std::int32_t handle = GetHandle();
  // Only our own entry is erased: an object that never got registered may carry a handle that
  // names another object.
  const bool registered = document && document->GetHandleRegistry().Find(handle) == this;
  if (auto* structure = dynamic_cast<IStructure*>(parent_)) structure->RemoveChild(this);
  if (IDocument* current = GetDocument()) current->SetModifiedFlag(true);
  // From here on only the locals may be used, no member and no virtual call.
  delete this;
  if (registered) document->GetHandleRegistry().EraseHandle(handle);
}

void CDocOb::Open() {}

void CDocOb::SetParent(CDocOb* structure) { parent_ = structure; }

void CDocOb::LinkParents(CDocOb* structure) { SetParent(structure); }

platform::RECT CDocOb::GetRect(std::int32_t /*viewKind*/) { return {}; }

void CDocOb::SetRect(std::int32_t /*viewKind*/, const platform::RECT& /*rect*/) {}

void CDocOb::MoveBy(std::int32_t /*viewKind*/, std::int32_t /*dx*/, std::int32_t /*dy*/) {}

void CDocOb::MoveByForward(std::int32_t viewKind, std::int32_t dx, std::int32_t dy) {
  // Goes through the virtual call, so a subclass that overrides only MoveBy is served here too.
  MoveBy(viewKind, dx, dy);
}

std::u16string CDocOb::GetTitle() { return {}; }

void CDocOb::SetTitle(const std::u16string& /*text*/) {}

void CDocOb::DeselectOthers(bool /*selected*/, CDocOb* /*except*/) {}

void CDocOb::SetSelected(bool selected, bool exclusive) {
  // Comes before the unchanged test, so that exclusively selecting an already selected object
  // still clears the others.
  if (exclusive && parent_) parent_->DeselectOthers(false, this);
  const std::uint8_t byte = selected ? 1 : 0;
  if (byte == selected_) return;
  selected_ = byte;
  Notify(docob_code::kSelection, byte);
}

ModuleFlags CDocOb::GetModuleFlags() { return ModuleTypeFlags(moduleType_); }

platform::POINT CDocOb::GetScrollPosition(std::int32_t /*viewKind*/) { return {}; }

void CDocOb::ResolveModuleInfo(bool /*flag*/) { moduleType_ = ResolveModuleType(moduleType_); }

IPatchManager* CDocOb::GetPatchManager() { return parent_ ? parent_->GetPatchManager() : nullptr; }

bool CDocOb::DescribeFeature(std::int32_t /*index*/, FeatureDescription& /*out*/) { return false; }

void CDocOb::OnFeatureChanged(generic_feature* /*feature*/) {}

void CDocOb::OnQueMessage(std::int32_t /*id*/, my_input_stream& /*stream*/) {}

bool CDocOb::OnIdle() { return false; }

void CDocOb::RequestIdle() {
  IDocument* document = GetDocument();
  if (!document) return;
  // Kept because the parent chain may lead elsewhere, or nowhere, by the time the destructor runs.
  idleDocument_ = document;
  document->AddIdleClient(this);
}

void CDocOb::CancelIdle() {
  IDocument* document = GetDocument();
  if (!document) return;
  document->RemoveIdleClient(this);
  // When the lists differ the pointer stays, since the destructor still has to leave the other
  // document's list.
  if (document == idleDocument_) idleDocument_ = nullptr;
}

void CDocOb::NotifyChange(std::int32_t code, std::int32_t data) {
  if (IDocument* document = GetDocument()) document->OnDocObChanged(*this, code, data);
  Notify(code, data);
}

}  // namespace quillon
