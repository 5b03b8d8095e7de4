/*
 * Carries a wire through a structure's boundary: two plugs, one on each side, point at each other,
 * and what one cannot answer from its own wires it asks through the other. The first wire enters
 * by AddLine, which finds the far spare, pairs the two and has the far side grow its next spare.
 * From then on notifications and searches follow wires on one side and hop over partner_ on the
 * other, steered by direction_. PairWith gives the two opposite directions, which keeps a search
 * from bouncing between them.
 */
#include "document/plugs/CPlugIO4.h"

#include "document/iterators/it_plug_destinations.h"
#include "document/modules/CUG.h"
#include "document/structure/CContainer.h"
#include "engine/module/PinDatatype.h"
#include "platform/archive/CArchive.h"
#include "registry/InterfaceObject.h"
#include "engine/module/ModuleFlags.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CPlugIO4, CPlug4, 1)

void CPlugIO4::Serialize(platform::CArchive& ar) {
  SerializePlug(ar);
  std::uint16_t direction = 0;
  std::uint16_t datatype = 0;
  ar >> direction >> datatype;
  if (direction > 1)
    ar.Fail(platform::CArchiveException::genericException,
            "a structure plug has no valid direction");
  direction_ = direction;
  datatype_ = datatype;
  // The partner is shared: it belongs to the module on the other side.
  partner_ = ar.ReadObjectAs<CPlugIO4>();
}

void CPlugIO4::Pair(CPlugIO4* a, CPlugIO4* b) {
  if (a) a->partner_ = b;
  if (b) b->partner_ = a;
}

bool CPlugIO4::IsSpare() {
  // A wire on either side counts for both: with none here but one on the partner, neither plug is
  // spare.
  return GetLineCount() == 0 && (!partner_ || partner_->GetLineCount() == 0);
}

bool CPlugIO4::IsGuiPin() {
  // The first side that has a destination decides, this plug's before the partner's; with no
  // destination on either the answer is false.
  for (IPlug* plug : {static_cast<IPlug*>(this), static_cast<IPlug*>(partner_)}) {
    if (!plug) continue;
    it_plug_destinations it(plug);
    it.First();
    if (!it.IsDone()) return it.Current()->IsGuiPin();
  }
  return false;
}

bool CPlugIO4::IsIdleIoPlug() { return !partner_ || !partner_->HasLineToEnabledModule(); }

std::u16string CPlugIO4::GetFileExtension() {
  IPlug* plug = FindPlugInDirection(IsGuiPin() ? kDirOut : kDirIn);
  return plug ? plug->GetFileExtension() : std::u16string();
}

std::u16string CPlugIO4::GetListText() {
  IPlug* plug = FindPlugInDirection(IsGuiPin() ? kDirOut : kDirIn);
  return plug ? plug->GetListText() : std::u16string();
}

PinRange CPlugIO4::GetRange() {
  IPlug* plug = FindPlugInDirection(kDirIn);
  return plug ? InterfaceObject::ParseRange(plug->GetListText()) : PinRange{10, 0, 10, 0};
}

void CPlugIO4::SetName(const std::u16string& text) {
  Top()->SetName(*this, text);
  // The comparison ends the recursion: the partner's SetName comes back here, finds the name
  // already equal and stops.
  if (partner_ && partner_->GetName() != text) partner_->SetName(text);
}

CPlugIO4* CPlugIO4::FarSideSpare(IPlug& other) {
  CUG* owner = GetOwner();
  if (!owner) return nullptr;
  CUG* far = nullptr;
  // An IO module looks outward to its parent; a structure looks inward to its IO module for the
  // wire's direction.
  if (owner->GetModuleFlags().Has(ModuleFlag::containerIo)) {
    far = dynamic_cast<CUG*>(owner->GetParent());
  } else if (auto* structure = dynamic_cast<CContainer*>(owner)) {
    far = structure->FindOrCreateIoModule(other.GetDirection() == kDirOut ? 1 : 0);
  }
  return far ? dynamic_cast<CPlugIO4*>(far->FindSparePlug()) : nullptr;
}

void CPlugIO4::PairWith(CPlugIO4& partner, IPlug& other) {
  Pair(this, &partner);
  datatype_ = partner.datatype_ = other.GetDatatype();
  // A wire from an output makes this plug the input and its partner the output that passes the
  // signal on.
  if (other.GetDirection() == kDirOut) {
    direction_ = kDirIn;
    partner.direction_ = kDirOut;
  } else {
    direction_ = kDirOut;
    partner.direction_ = kDirIn;
    partner.SetDefault(other.GetDefault());
  }
  SetName(other.GetName());
}

void CPlugIO4::AddLine(ILine* line) {
  // Taken before the base call, since the new wire itself would end the spare state.
  const bool wasSpare = IsSpare();
  IPlug* other = OtherEnd(line);
  // Without a spare on the far side the plug stays unpaired: it carries the wire but no signal.
  CPlugIO4* far = wasSpare && other ? FarSideSpare(*other) : nullptr;
  if (far) PairWith(*far, *other);
  CPlug4::AddLine(line);
  if (!far) return;
  // The wire landed on this side only, so the far plug's successor has to be made here.
  if (IPlug* duplicate = far->CreateDuplicate(); duplicate && far->GetOwner()) {
    far->GetOwner()->AddPlugAndNotify(duplicate);
    duplicate->ConnectParameter(false);
  }
  far->SetName(GetName());
}

void CPlugIO4::OnPlugRemoving() {
  CPlugIO4* partner = partner_;
  if (!partner) return;
  // Both links are cleared before RemovePlug, so a removal hook run on the partner finds no
  // partner and does not come back here.
  Pair(this, nullptr);
  partner->partner_ = nullptr;
  CUG* owner = partner->GetOwner();
  if (!owner) return;
  owner->RemovePlug(partner);
  if (CDocOb* parent = owner->GetParent())
    parent->NotifyChange(docob_code::kChildPlugsChanged, owner->GetHandle());
}

void CPlugIO4::NotifyUpstream(IPlug* from, std::int32_t code) {
  // An input follows its own wires; an output hands over to its partner, and unpaired the
  // notification ends here.
  if (direction_ == kDirIn) return CPlug4::NotifyUpstream(from, code);
  if (partner_) partner_->NotifyUpstream(from, code);
}

void CPlugIO4::NotifyDownstream(IPlug* from, std::int32_t code) {
  if (direction_ == kDirOut) return CPlug4::NotifyDownstream(from, code);
  if (partner_) partner_->NotifyDownstream(from, code);
}

IPlug* CPlugIO4::FindPlugInDirection(std::int32_t direction) {
  // Asked for kDirIn, an input plug crosses to its partner, an output, which then follows its
  // first wire onward.
  if (direction_ == direction) return partner_ ? partner_->FindPlugInDirection(direction) : nullptr;
  IPlug* first = GetFirstConnectedPlug();
  return first ? first->FindPlugInDirection(direction) : nullptr;
}

void* CPlugIO4::GetGuiVariable() {
  if (!IsGuiPin()) return nullptr;
  IPlug* plug = FindPlugInDirection(kDirOut);
  return plug ? plug->GetGuiVariable() : nullptr;
}

}  // namespace quillon
