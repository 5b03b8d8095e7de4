/*
 * Holds a structure: its child modules and wires, its view geometry and, where it has one, its own
 * patch manager. children_ keeps wires at the back and other objects at the front, so the walks
 * from the back meet wires first and then the others in the order they were added. Loading fills
 * the members in file order; LinkParents and a connecting ConnectParameters each pass down the
 * tree. Document and patch manager lookups use the structure's own and otherwise fall back to the
 * base class.
 */
#include "document/structure/CContainer.h"

#include <algorithm>
#include <climits>

#include "document/docob/IDocument.h"
#include "document/docob/ModuleTypeLink.h"
#include "document/docob/ModuleViewLink.h"
#include "document/patchlink/IPatchManager.h"
#include "document/wires/CLine2.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/module/PinDatatype.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/ClassFactories.h"
#include "registry/Module_Info.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CContainer, CUG, platform::kVersionableSchema | 95)

namespace {

// File versions that gate the structure record.
constexpr std::int32_t kFirstWithPanelRect = 94951;     // panel rectangle, spare option
constexpr std::int32_t kFirstWithPatchManager = 95270;  // before: program names in the record
constexpr std::int32_t kLastWithChildCount = 95320;
constexpr std::int32_t kFirstWithPanelOrigin = 110001;
constexpr std::int32_t kFirstWithControlsOption = 111341;
constexpr std::int32_t kFirstWithClientRect = 118800;
constexpr std::int32_t kFirstWithContainerType = 94811;

constexpr char kContainerClass[] = "CContainer";
CDocOb* MakeContainer(Module_Info& type) { return new CContainer(&type); }
QUILLON_REGISTER_DOCUMENT_CLASS(kContainerClass, &MakeContainer);

// The client width (or height) of an old panel: its extent less an 18-unit frame, held within
// int32 whatever a damaged file stores.
std::int32_t ClientSpan(std::int32_t from, std::int32_t to) {
  // Computed in 64 bits: from 0 to 400 gives 382, while the widest int32 span, 4294967277 after
  // the frame, is held at 2147483647.
  const std::int64_t span = std::int64_t{to} - from - 18;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(span, INT32_MIN, INT32_MAX));
}

platform::POINT ReadPoint(platform::CArchive& ar) {
  platform::POINT point;
  // Copies the stored bytes straight into the struct, so the layout of POINT is the file format.
  ar.ReadBytes(&point, sizeof(point));
  return point;
}

Module_Info* FindType(std::u16string_view id) {
  const ModuleTypeLink* link = GetModuleTypeLink();
  return link ? link->FindInfo(id) : nullptr;
}

}  // namespace

CContainer::CContainer() = default;

CContainer::CContainer(Module_Info* type) : CUG(type) {}

CContainer::~CContainer() {
  DetachAll(Notifier::kDestroyed);
  // The document is reached through the parents, which outlive their children.
  IDocument* document = GetDocument();
  HandleRegistry* registry = document ? &document->GetHandleRegistry() : nullptr;
  while (!children_.empty()) {
    CDocOb* child = children_.back();
    // Taken off the list before deletion, so the list never holds a dead child. Working from the
    // back deletes wires before the modules they join.
    children_.pop_back();
    const std::int32_t handle = child->GetHandle();
    // Checked while the child still exists: its handle may be unregistered or belong to another
    // object, whose entry must stay.
    const bool registered = registry && registry->Find(handle) == child;
    delete child;
    if (registered) registry->EraseHandle(handle);
  }
  patchManager_.reset();
}

void CContainer::Serialize(platform::CArchive& ar) {
  CUG::Serialize(ar);
  const std::int32_t version = LoadingFileVersion();
  if (version >= kFirstWithPatchManager) {
    if (version >= kFirstWithControlsOption) ar >> controlsOnParent_;
    if (IPatchManager* manager = ReadPatchManagerReference(ar)) {
      // Ownership leaves the archive first; if Adopt refuses, patchManager_ has not yet taken the
      // object and cannot delete it as well.
      ar.Adopt(this, &manager->AsObject());
      patchManager_.reset(manager);
    }
  }
  ReadChildren(ar, version);
  if (version >= kFirstWithPanelRect) panelRect_ = ReadRect(ar);
  panelExtent_ = ReadRect(ar);
  structureExtent_ = ReadRect(ar);
  panelScroll_ = ReadPoint(ar);
  structureScroll_ = ReadPoint(ar);
  ar >> openViews_;
  ArchiveReadWstring(ar, skinName_);
  if (version < kFirstWithPatchManager) ReadOldProgramNames(ar);
  if (version >= kFirstWithPanelRect) {
    std::uint8_t spare = 0;
    ar >> spare;
    spareOption_ = spare != 0 ? 1 : 0;
    if (version >= kFirstWithPanelOrigin) panelOrigin_ = ReadPoint(ar);
    if (version < kFirstWithClientRect)
      panelClient_ = {0, 0, ClientSpan(panelExtent_.left, panelExtent_.right),
                      ClientSpan(panelExtent_.top, panelExtent_.bottom)};
    else
      panelClient_ = ReadRect(ar);
  }
  // Files this old get the Container type by lookup, after the whole record is read.
  if (version < kFirstWithContainerType) SetModuleType(FindType(u"Container"));
}

void CContainer::ReadChildren(platform::CArchive& ar, std::int32_t version) {
  // -1 means no stored count: the list then runs to a null reference.
  std::int32_t limit = -1;
  if (version <= kLastWithChildCount) {
    ar >> limit;
    if (limit < 0)
      ar.Fail(platform::CArchiveException::genericException,
              "a structure has a negative child count");
    // At least 2 bytes per child, so a damaged count fails here before the loop starts.
    ar.CheckCount(static_cast<std::uint64_t>(limit), 2);
  }
  for (std::int32_t n = 0; limit < 0 || n < limit; ++n) {
    platform::CObject* object = ar.ReadObject();
    // Ends the list in the newer format and also cuts a counted one short.
    if (!object) break;
    auto* child = dynamic_cast<CDocOb*>(object);
    if (!child)
      ar.Fail(platform::CArchiveException::badClass,
              "a structure lists an object that is not a document object");
    // A child listed twice, or by two structures, is refused here.
    ar.Adopt(this, object);
    if (dynamic_cast<CLine2*>(child))
      children_.push_back(child);
    else
      children_.push_front(child);
  }
}

void CContainer::ReadOldProgramNames(platform::CArchive& ar) {
  const std::uint32_t count = ar.ReadCount(1);
  std::vector<std::u16string> names(count);
  for (std::u16string& name : names) ArchiveReadWstring(ar, name);
  std::int32_t ignored = 0;
  ar >> ignored;
  EnsurePatchManager();
  // The names and the number after them are already consumed, so giving up here leaves the rest of
  // the record readable.
  if (!patchManager_) return;
  for (std::uint32_t i = 0; i < count; ++i)
    patchManager_->SetProgramName(names[i], static_cast<std::int32_t>(i));
}

// Does nothing when a manager exists. MakePatchManager may return null, so patchManager_ can still
// be null afterwards.
void CContainer::EnsurePatchManager() {
  if (patchManager_) return;
  patchManager_ = MakePatchManager(*this);
  if (patchManager_) patchManager_->SetStructure(this);
}

void CContainer::RegisterHandle(bool flag) {
  IDocument* document = GetDocument();
  if (patchManager_ && document)
    patchManager_->RegisterHandles(document->GetHandleRegistry(), flag);
  CDocOb::RegisterHandle(flag);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->RegisterHandle(flag);
}

void CContainer::ConnectParameters(bool connect) {
  // Comes before the children connect, so that their plugs find this structure's manager and not
  // one further up. A nested structure without a Patch Automator makes none.
  if (!GetParent() || HasPatchAutomator()) EnsurePatchManager();
  CUG::ConnectParameters(connect);
  if (connect) {
    if (IPlug* spare = FindPlugByName(u"Spare")) spare->SetHidden(spareOption_ != 0);
    // A copy keeps the walk independent of changes connecting may make to the list.
    const DocObList children = children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->ConnectParameters(true);
  } else if (GetParent()) {
    // Without connect, a nested structure makes sure it has an IO module.
    FindOrCreateIoModule(0);
  }
}

IDocument* CContainer::GetDocument() { return document_ ? document_ : CDocOb::GetDocument(); }

platform::RECT CContainer::GetBounds(std::int32_t viewKind) {
  if (viewKind == kPanelView) return panelExtent_;
  if (viewKind == kStructureView) return structureExtent_;
  return {};
}

void CContainer::LinkParents(CDocOb* parent) {
  SetParent(parent);
  if (patchManager_) patchManager_->SetStructure(this);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->LinkParents(this);
}

platform::RECT CContainer::GetRect(std::int32_t viewKind) {
  return viewKind == kPanelView ? panelRect_ : CUG::GetRect(viewKind);
}

void CContainer::SetRect(std::int32_t viewKind, const platform::RECT& rect) {
  if (viewKind != kPanelView) return CUG::SetRect(viewKind, rect);
  if (rect == panelRect_) return;
  panelRect_ = rect;
  Notify(docob_code::kRect, kPanelView);
}

void CContainer::SetControlsOnParentOption(bool on) {
  controlsOnParent_ = on ? 1 : 0;
  if (IDocument* document = GetDocument()) document->SetModifiedFlag(true);
}

void CContainer::DeselectOthers(bool selected, CDocOb* except) {
  for (CDocOb* child : children_)
    if (child != except) child->SetSelected(selected, false);
}

platform::POINT CContainer::GetScrollPosition(std::int32_t viewKind) {
  if (viewKind == kPanelView) return panelScroll_;
  if (viewKind == kStructureView) return structureScroll_;
  return {};
}

void CContainer::ResolveModuleInfo(bool flag) {
  CUG::ResolveModuleInfo(flag);
  for (CDocOb* child : children_) {
    Module_Info* type = child->GetModuleType();
    // A type the project itself registered is already the one to use.
    if (type && ResolveModuleType(type) == type) {
      // The type needs no change, but a nested structure's own children still may.
      if (auto* structure = dynamic_cast<CContainer*>(child)) structure->ResolveModuleInfo(flag);
      continue;
    }
    child->ResolveModuleInfo(flag);
  }
}

IPatchManager* CContainer::GetPatchManager() {
  return patchManager_ ? patchManager_.get() : CDocOb::GetPatchManager();
}

void CContainer::ShowInView(CVisualOb* view) {
  if (const ModuleViewLink* link = GetModuleViewLink(); link && view)
    link->ShowInView(*this, *view);
}

// Detaches and unlinks the object but does not delete it; the caller must keep or delete it.
void CContainer::RemoveChild(CDocOb* object) {
  object->DetachAll(Notifier::kDestroyed);
  const auto it = std::find(children_.begin(), children_.end(), object);
  if (it != children_.end()) children_.erase(it);
}

void CContainer::AddChild(CDocOb* object) {
  if (dynamic_cast<CLine2*>(object))
    children_.push_back(object);
  else
    children_.push_front(object);
  // Set before the notice goes out, so a listener finds the object in the list with its parent.
  object->SetParent(this);
  Notify(docob_code::kChildAdded, object->GetHandle());
}

CLine2* CContainer::AddLine(IPlug* a, IPlug* b) {
  auto* line = new CLine2(a, b);
  // Parent and parameters come before AddChild, so the notice announces a finished line; AddChild
  // then sets the same parent again.
  line->SetParent(this);
  line->ConnectParameters(false);
  AddChild(line);
  return line;
}

// Looks at direct children only; with several matches the one added last wins, as modules are put
// at the front.
CUG* CContainer::FindVoiceAllocator() {
  for (CDocOb* child : children_)
    if (child->GetModuleFlags().Has(ModuleFlag::voiceAllocator))
      if (auto* module = dynamic_cast<CUG*>(child)) return module;
  return nullptr;
}

bool CContainer::HasPatchAutomator() {
  const ModuleTypeLink* link = GetModuleTypeLink();
  for (CDocOb* child : children_)
    if (Module_Info* type = child->GetModuleType();
        type && link && link->GetId(*type) == u"QN Patch Automator")
      return true;
  return false;
}

bool CContainer::HasPatchAutomatorInChain() {
  // Starts with this structure and stops at the first parent that is not a CContainer.
  for (CContainer* s = this; s; s = dynamic_cast<CContainer*>(s->GetParent()))
    if (s->HasPatchAutomator()) return true;
  return false;
}

// Picks among existing IO modules by their left edge, and makes one only if there is none.
CUG* CContainer::FindOrCreateIoModule(std::int32_t side) {
  CUG* found = nullptr;
  for (CDocOb* child : children_) {
    auto* module = dynamic_cast<CUG*>(child);
    if (!module || !module->GetModuleFlags().Has(ModuleFlag::containerIo)) continue;
    const std::int32_t left = module->GetRect(kStructureView).left;
    // With left edges 40, 10 and 10, side 1 ends on the third module; with 10, 40 and 40, another
    // side stays on the second.
    const std::int32_t best = found ? found->GetRect(kStructureView).left : 0;
    // Leftmost: a later one wins ties; rightmost: the earlier one keeps them.
    if (!found || (side == 1 ? left <= best : left > best)) found = module;
  }
  if (found) return found;
  Module_Info* type = FindType(u"IO Mod");
  auto* made = type ? dynamic_cast<CUG*>(type->CreateDocumentObject()) : nullptr;
  // Null when the type is unknown or makes something other than a CUG.
  if (!made) return nullptr;
  made->SetParent(this);
  made->ConnectParameters(false);
  AddChild(made);
  made->MoveBy(kStructureView, 20, 20);
  return made;
}

}  // namespace quillon
