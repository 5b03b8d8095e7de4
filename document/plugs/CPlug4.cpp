/*
 * Implements a plug as the head of a chain of description layers, together with the list of wires
 * attached to it. Adding a wire tells the owner, may copy a default or a name from the other end,
 * and turns a used spare into a normal plug with a new spare beside it. Notifications pass from
 * plug to plug along the wires until one faces the direction that hands them to its module. The
 * innermost description may be shared between plugs, so ownership is checked before it is adopted
 * or deleted. The services at the end let the pin descriptions reach document objects.
 */
#include "document/plugs/CPlug4.h"

#include <algorithm>
#include <limits>

#include "document/modules/CUG.h"
#include "document/patchlink/IPatchManager.h"
#include "document/plugs/PlugDecorators.h"
#include "document/plugs/Plug_decorator_sdk2.h"
#include "document/structure/CContainer.h"
#include "registry/PlugDocumentServices.h"
#include "document/wires/CLine2.h"
#include "engine/module/PinDatatype.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "engine/module/HostControls.h"
#include "registry/InterfaceObject.h"
#include "registry/Module_Info.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CPlug4, PlugDescriptionDecorator, 1)
QUILLON_IMPLEMENT_SERIAL(CPlugSdk2Dynamic, CPlug4, 1)

namespace {

// The first file version whose plugs store their wires as a counted list.
constexpr std::int32_t kCountedLinesVersion = 119080;

CLine2* ReadLine(platform::CArchive& ar) { return ar.ReadObjectAs<CLine2>(); }

}  // namespace

CPlug4::CPlug4(CUG* owner, IPlugDescriptionDecorator* description) : owner_(owner) {
  SetInner(description);
}

CPlug4::~CPlug4() = default;

void CPlug4::Serialize(platform::CArchive& ar) { SerializePlug(ar); }

void CPlug4::SerializePlug(platform::CArchive& ar) {
  IPlugDescriptionDecorator* inner = ReadDescriptionReference(ar);
  // A shared description is not adopted, which matches ReplaceInnermost, where a shared one is
  // never deleted.
  if (!IsSharedDescription(inner)) ar.Adopt(this, inner->AsObject());
  SetInner(inner);
  // Wires are shared with the plug at the other end; the structure owns them.
  if (LoadingFileVersion() >= kCountedLinesVersion) {
    std::int32_t count = 0;
    ar >> count;
    // The stored count is signed: zero or a negative number skips both this check and the loop.
    // Null wire references are read but not kept.
    if (count > 0) ar.CheckCount(static_cast<std::uint64_t>(count), 2);
    for (std::int32_t i = 0; i < count; ++i)
      if (CLine2* line = ReadLine(ar)) lines_.push_back(line);
  } else {
    const std::uint32_t count = ar.ReadCount(2);
    for (std::uint32_t i = 0; i < count; ++i)
      if (CLine2* line = ReadLine(ar)) lines_.push_back(line);
  }
}

IPlug* CPlug4::OtherEnd(const ILine* line) {
  if (!line) return nullptr;
  IPlug* from = line->GetFrom();
  // The from end is compared first; a wire that does not start here answers its from end, without
  // checking that its to end is this plug.
  return from == this ? line->GetTo() : from;
}

bool CPlug4::IsConnectedTo(IPlug* other) {
  return std::any_of(lines_.begin(), lines_.end(), [&](const ILine* line) {
    return line->GetFrom() == other || line->GetTo() == other;
  });
}

IPlug* CPlug4::GetFirstConnectedPlug() {
  return lines_.empty() ? nullptr : OtherEnd(lines_.front());
}

bool CPlug4::HasLineToEnabledModule() {
  for (const ILine* line : lines_) {
    IPlug* other = OtherEnd(line);
    CUG* module = other ? other->GetOwner() : nullptr;
    if (module && !module->IsDisabled()) return true;
  }
  return false;
}

std::u16string CPlug4::GetListText() {
  // True for a built-in GUI output and for an input that is not built-in GUI: these use their own
  // metadata. The other two combinations ask the plug at the far end of their first wire, and an
  // unwired one answers an empty text.
  if (IsBuiltInGuiPin() == (GetDirection() == kDirOut)) {
    std::u16string metadata = Top()->GetMetadata(*this);
    if (GetDatatype() == kDtEnum && owner_) return owner_->GetEnumListText(*this, metadata);
    return metadata;
  }
  IPlug* first = GetFirstConnectedPlug();
  return first ? first->GetListText() : std::u16string();
}

void CPlug4::SetDefault(const std::u16string& text) {
  // Any other plug, such as a plain output that adopts nothing, ignores the call silently.
  if (GetDirection() == kDirIn || IsGuiPin() || AdoptsInputDefault())
    Top()->SetDefault(*this, text);
}

void CPlug4::SetDefaultQuietly(const std::u16string& text) {
  if (GetDirection() == kDirIn || IsGuiPin() || AdoptsInputDefault())
    Top()->SetDefaultQuietly(*this, text);
}

void CPlug4::AddLine(ILine* line) {
  // Asked before the wire joins the list, so the answer describes the plug as it was; the spare
  // handling below depends on that.
  const bool wasSpare = IsSpare();
  lines_.push_back(line);
  if (owner_) owner_->OnLineConnected(line);
  // Just the first wire passes its input's default back to this plug; a second wire leaves the
  // adopted value alone.
  if (AdoptsInputDefault() && lines_.size() == 1)
    if (IPlug* driven = line->GetTo()) SetDefault(driven->GetDefault());
  if (wasSpare) {
    if (AutoRenames())
      if (IPlug* other = OtherEnd(line)) SetName(other->GetName());
    // The duplicate is added to the owner before its parameter is connected. CreateDuplicate
    // itself does not add it.
    if (IPlug* duplicate = CreateDuplicate(); duplicate && owner_) {
      owner_->AddPlugAndNotify(duplicate);
      duplicate->ConnectParameter(false);
    }
  }
  if (GetDatatype() == kDtEnum) {
    // On an output this reaches the plug's own module at once; on an input it travels to the plugs
    // that feed it.
    if (!IsGuiPin()) NotifyUpstream(this, docob_code::kPlugValue);
    if (IsBuiltInGuiPin()) NotifyDownstream(this, docob_code::kPlugValue);
  }
  Top()->OnLineAdded(*this, line);
}

void CPlug4::ConnectParameter(bool flag) {
  Top()->OnConnectParameter(*this, flag);
  if (!IsHostConnected() || !owner_) return;
  // Without an id in the description (-1), the host control is looked up by the plug's name.
  std::int32_t id = GetHostControlId();
  if (id == -1) id = LookupHostControl(GetName());
  if (IPatchManager* manager = owner_->GetPatchManager())
    manager->GetHostControlParameter(id, true, *owner_);
}

void CPlug4::RemoveLine(ILine* line) {
  // Sent while the wire is still in the list, since a plug that is not an input forwards the
  // message through its wires.
  if (line->GetTo() == this && IsGuiPin()) NotifyDownstream(this, docob_code::kGuiLinkRemoved);
  lines_.remove(line);
}

void CPlug4::OnLineRemoved(ILine*) {
  if (!owner_) return;
  owner_->OnLineDisconnected(this);
  if (!IsRemovableSpare()) return;
  // Kept in a local because RemovePlug deletes this object, after which owner_ can no longer be
  // read.
  CUG* owner = owner_;
  owner->RemovePlug(this);  // deletes this plug
  if (auto* parent = owner->GetParent())
    parent->NotifyChange(docob_code::kChildPlugsChanged, owner->GetHandle());
}

void CPlug4::DisconnectAll() {
  // Each pass takes the front wire off the list itself before deleting it, so progress does not
  // rely on Delete calling back into RemoveLine.
  while (!lines_.empty()) {
    ILine* line = lines_.front();
    auto* wire = static_cast<CLine2*>(line);
    wire->ForgetEnd(this);
    lines_.pop_front();
    wire->Delete();
  }
}

void CPlug4::NotifyLines(std::int32_t code, void*) {
  for (ILine* line : lines_) static_cast<CLine2*>(line)->Notify(code, 0);
}

void CPlug4::NotifyUpstream(IPlug* from, std::int32_t code) {
  // An output is where the upstream trip ends: its module gets the message, with the plug that
  // started it.
  if (GetDirection() == kDirOut) {
    if (owner_) owner_->OnPlugNotification(this, from, code);
    return;
  }
  // Iterates over a copy, because a module reacting to the message could add or remove wires on
  // this plug and invalidate the loop.
  const LineList lines = lines_;
  for (ILine* line : lines)
    if (line->GetTo() == this && line->GetFrom()) line->GetFrom()->NotifyUpstream(from, code);
}

void CPlug4::NotifyDownstream(IPlug* from, std::int32_t code) {
  // Mirror of NotifyUpstream: the trip ends at an input, and other plugs forward along wires that
  // start at them.
  if (GetDirection() == kDirIn) {
    if (owner_) owner_->OnPlugNotification(this, from, code);
    return;
  }
  const LineList lines = lines_;
  for (ILine* line : lines)
    if (line->GetFrom() == this && line->GetTo()) line->GetTo()->NotifyDownstream(from, code);
}

// Makes the plug that takes over as the spare, from the same innermost description, and gives this
// plug an identity of its own where the type calls for it. Answers null without an owner; the
// caller adds the result to the module.
IPlug* CPlug4::CreateDuplicate() {
  if (!owner_) return nullptr;
  IPlugDescriptionDecorator* bottom = Innermost();
  IPlug* duplicate = owner_->CreatePlug(bottom);
  auto* pin = dynamic_cast<InterfaceObject*>(bottom);
  if (!pin || !pin->AutoDuplicates(*this)) return duplicate;
  Module_Info* type = owner_->GetModuleType();
  if (type && type->GetSdkVersion() == 2) {
    const auto& plugs = owner_->Plugs();
    // Numbered one past the last plug in the owner's list: after a last index of 4 the duplicate
    // gets 5.
    if (!plugs.empty()) duplicate->SetPinIndex(plugs.back()->GetPinIndex() + 1);
    return duplicate;
  }
  const bool parameterOutput =
      (pin->GetFlags() & (PinFlag::invertedParameter | PinFlag::parameter)) &&
      pin->GetDirection() == kDirOut && (pin->GetFlags() & PinFlag::builtInGui);
  const ParameterDescription* described =
      parameterOutput && type ? type->FindParameter(pin->ParameterId()) : nullptr;
  if (!described) return duplicate;
  // The wired plug becomes a parameter of its own; the new spare keeps the type's id.
  std::int32_t highest = -1;
  // Starting from -1, a module without parameter ids yields 0, and ids 0, 1 and 2 yield 3.
  for (IPlug* plug : owner_->Plugs()) highest = std::max(highest, plug->GetParameterId());
  ParameterDescription copy = *described;
  copy.id = highest + 1;
  // The new id is stored in this plug's own layer, because the innermost description was also used
  // to make the duplicate.
  for (IPlugDescriptionDecorator* d = Top(); d; d = d->GetInner())
    if (auto* sdk2 = dynamic_cast<Plug_decorator_sdk2*>(d)) {
      sdk2->SetOwnParameterId(copy.id);
      break;
    }
  if (IPatchManager* manager = owner_->GetPatchManager()) {
    // The parameter is made before the plug is bound, so that there is one with the new id to bind
    // to.
    manager->GetOrCreateParameter(*owner_, copy);
    manager->ConnectPlugToAutomation(*this);
  }
  return duplicate;
}

IPlugDescriptionDecorator* CPlug4::InsertDecorator(IPlugDescriptionDecorator* decorator) {
  IPlugDescriptionDecorator* top = Top();
  const std::int32_t rank = decorator->GetRank();
  // Ranks rise from the top of the chain inwards. Inserting rank 3 into 1, 5 stops above the 5 and
  // gives 1, 3, 5; inserting rank 0, or inserting into an empty chain, makes the decorator the new
  // top.
  if (!top || top->GetRank() > rank) {
    decorator->SetInner(top);
    SetInner(decorator);
    return decorator;
  }
  IPlugDescriptionDecorator* above = top;
  while (above->GetInner() && above->GetInner()->GetRank() < rank) above = above->GetInner();
  decorator->SetInner(above->GetInner());
  above->SetInner(decorator);
  return decorator;
}

void CPlug4::RemoveDecorator(IPlugDescriptionDecorator* decorator) {
  IPlugDescriptionDecorator* above = this;
  // The loop stops before the innermost description, so that one cannot be removed here; a
  // decorator not in the chain changes nothing.
  for (IPlugDescriptionDecorator* current = Top(); current && current->GetInner();
       current = current->GetInner()) {
    if (current == decorator) {
      above->SetInner(current->GetInner());
      // The description below now hangs from `above`: detach it before the decorator goes.
      if (auto* layer = dynamic_cast<PlugDescriptionDecorator*>(current)) layer->DropInner();
      delete current->AsObject();
      return;
    }
    above = current;
  }
}

void CPlug4::NotifyObservers(std::int32_t code, void*) { Notify(code, 0); }

IPlug* CPlug4::FindPlugInDirection(std::int32_t direction) {
  if (GetDirection() == direction) return this;
  IPlug* first = GetFirstConnectedPlug();
  return first ? first->FindPlugInDirection(direction) : nullptr;
}

IPlugDescriptionDecorator* CPlug4::Innermost() {
  IPlugDescriptionDecorator* d = Top();
  while (d && d->GetInner()) d = d->GetInner();
  return d;
}

void CPlug4::ReplaceInnermost(IPlugDescriptionDecorator* description) {
  // Starts at the plug itself, so a chain of one description is relinked directly under the plug.
  IPlugDescriptionDecorator* above = this;
  IPlugDescriptionDecorator* bottom = Top();
  while (bottom && bottom->GetInner()) {
    above = bottom;
    bottom = bottom->GetInner();
  }
  // Leaving here keeps the code below from deleting the very description it is about to install.
  if (bottom == description) return;
  const bool owned = bottom && !IsSharedDescription(bottom);
  if (owned) {
    // The layer above lets go first, so it holds no pointer to the description being deleted.
    if (auto* layer = dynamic_cast<PlugDescriptionDecorator*>(above)) layer->DropInner();
    delete bottom->AsObject();
  }
  above->SetInner(description);
}

// Sort order of a module's plugs: IO plugs last, then GUI pins ahead of the others unless the
// module is built in, then by pin index. The built-in flag is read from the first plug's owner
// alone, so both plugs should belong to the same module. Neither may be null.
bool PlugLessThan(IPlug* a, IPlug* b) {
  if (a->IsIoPlug() != b->IsIoPlug()) return !a->IsIoPlug();
  CUG* owner = a->GetOwner();
  const bool builtIn = owner && owner->GetModuleFlags().Has(ModuleFlag::builtIn);
  if (a->IsGuiPin() != b->IsGuiPin() && !builtIn) return a->IsGuiPin();
  return a->GetPinIndex() < b->GetPinIndex();
}

}  // namespace quillon

// ---- What the shared pin descriptions ask of the document ----

namespace quillon {
namespace {

class DocumentPlugServicesImpl final : public PlugDocumentServices {
 public:
  IPlugDescriptionDecorator* MakeDefaultDecorator() override { return new Plug_decorator_default; }
  IPlugDescriptionDecorator* MakeNamableDecorator() override { return new Plug_decorator_namable; }
  IPlugDescriptionDecorator* MakeAutoduplicateDecorator(std::int32_t pinIndex) override {
    return new Plug_decorator_autoduplicate(pinIndex);
  }
  bool OwnerHidesSparePlugs(IPlug& plug) override {
    auto* structure = dynamic_cast<CContainer*>(plug.GetOwner());
    // An owner that is missing or is not a structure hides nothing; any nonzero option hides the
    // spares.
    return structure && structure->GetSpareOption() != 0;
  }
  UPlug* DspPlugOf(IPlug& plug) override {
    CUG* owner = plug.GetOwner();
    return owner ? owner->GetDspPlug(&plug) : nullptr;
  }
};

}  // namespace

PlugDocumentServices& DocumentPlugServices() {
  // Built on the first call and shared by all callers; it holds no state of its own.
  static DocumentPlugServicesImpl services;
  return services;
}

}  // namespace quillon
