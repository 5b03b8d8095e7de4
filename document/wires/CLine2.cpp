/*
 * Holds a wire between two plugs, with the driving plug in from_ and the driven one in to_, plus
 * its bend points. A new wire works out which plug drives and enters itself in both plugs' line
 * lists; a loaded one reads its ends from the archive. Deleting takes it out of both lists before
 * the base class removes the object, and ForgetEnd clears a single end, so the other methods allow
 * for a null end.
 */
#include "document/wires/CLine2.h"

#include "document/docob/ModuleTypeLink.h"
#include "document/iterators/it_plug_destinations.h"
#include "document/modules/CUG.h"
#include "engine/module/PinDatatype.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CLine2, CDocOb, 1)

namespace {

constexpr std::int32_t kBendPointsVersion = 118900;
constexpr std::int32_t kRoutingModeVersion = 120550;

// A null reference is accepted and leaves that end empty; an object of another class fails the
// load.
IPlug* ReadPlugReference(platform::CArchive& ar) {
  platform::CObject* object = ar.ReadObject();
  auto* plug = dynamic_cast<IPlug*>(object);
  if (object && !plug)
    ar.Fail(platform::CArchiveException::badClass, "a wire names an object that is not a plug");
  return plug;
}

// Whether b is the driving end of a new wire between a and b.
bool SecondDrives(IPlug& a, IPlug& b) {
  if (!a.IsIdleIoPlug()) return a.GetDirection() == kDirIn;
  if (b.IsIdleIoPlug()) {
    it_plug_destinations it(&a);
    it.First();
    return it.IsDone() ? b.GetDirection() == kDirOut : a.GetDirection() == kDirIn;
  }
  return b.GetDirection() == kDirOut;
}

Module_Info* LineType() {
  const ModuleTypeLink* link = GetModuleTypeLink();
  return link ? link->FindInfo(u"Line") : nullptr;
}

}  // namespace

CLine2::CLine2(IPlug* a, IPlug* b) : CDocOb(LineType()) {
  const bool swap = SecondDrives(*a, *b);
  from_ = swap ? b : a;
  to_ = swap ? a : b;
  from_->AddLine(this);
  to_->AddLine(this);
}

void CLine2::Serialize(platform::CArchive& ar) {
  CDocOb::Serialize(ar);
  from_ = ReadPlugReference(ar);
  to_ = ReadPlugReference(ar);
  const std::int32_t version = LoadingFileVersion();
  // Older files end after the two plugs. Versions from 118900 up to 120549 hold bend points but no
  // routing mode, so a wire with bends gets mode 0 and one without keeps its initial mode.
  if (version < kBendPointsVersion) return;
  std::int32_t count = 0;
  ar >> count;
  if (count < 0)
    ar.Fail(platform::CArchiveException::genericException,
            "a wire has a negative bend-point count");
  // Checked before the resize, so a damaged count is tested before it sets the size of the
  // allocation.
  ar.CheckCount(static_cast<std::uint64_t>(count), sizeof(platform::POINT));
  points_.resize(static_cast<std::size_t>(count));
  for (platform::POINT& point : points_) ar >> point.x >> point.y;
  if (version >= kRoutingModeVersion)
    ar >> routingMode_;
  else if (count > 0)
    routingMode_ = 0;
}

void CLine2::Delete() {
  // Local copies outlast a clearing of the members during the calls. Both plugs drop the wire
  // before either is told.
  IPlug* from = from_;
  IPlug* to = to_;
  if (from) from->RemoveLine(this);
  if (to) to->RemoveLine(this);
  if (from) from->OnLineRemoved(this);
  if (to) to->OnLineRemoved(this);
  // The structure takes it out of its list, then it is destroyed.
  CDocOb::Delete();
}

platform::RECT CLine2::GetRect(std::int32_t viewKind) {
  return viewKind == kStructureView ? rect_ : platform::RECT{};
}

void CLine2::SetRect(std::int32_t, const platform::RECT& rect) { rect_ = rect; }

void CLine2::MoveBy(std::int32_t viewKind, std::int32_t dx, std::int32_t dy) {
  for (platform::POINT& point : points_) {
    point.x += dx;
    point.y += dy;
  }
  Notify(docob_code::kRect, viewKind);
}

void CLine2::MoveByForward(std::int32_t viewKind, std::int32_t dx, std::int32_t dy) {
  CUG* a = from_ ? from_->GetOwner() : nullptr;
  CUG* b = to_ ? to_->GetOwner() : nullptr;
  const bool aSelected = a && a->IsSelected();
  const bool bSelected = b && b->IsSelected();
  // Bends follow only when exactly one end's module is selected, and only those near it. With left
  // 100 and right 200, x from 51 to 249 counts as near.
  if (aSelected == bSelected) return;
  const platform::RECT r = (aSelected ? a : b)->GetRect(viewKind);
  // Grown by 50 in 64 bits: a rectangle from a file may lie near the int32 limits.
  auto near = [&](const platform::POINT& p) {
    return std::int64_t{p.x} > std::int64_t{r.left} - 50 &&
           std::int64_t{p.x} < std::int64_t{r.right} + 50 &&
           std::int64_t{p.y} > std::int64_t{r.top} - 50 &&
           std::int64_t{p.y} < std::int64_t{r.bottom} + 50;
  };
  for (platform::POINT& point : points_)
    if (near(point)) {
      point.x += dx;
      point.y += dy;
    }
  Notify(docob_code::kRect, viewKind);
}

// Expects one of the wire's two ends: any plug other than from_ clears to_.
void CLine2::ForgetEnd(IPlug* plug) {
  if (plug == from_)
    from_ = nullptr;
  else
    to_ = nullptr;
}

}  // namespace quillon
