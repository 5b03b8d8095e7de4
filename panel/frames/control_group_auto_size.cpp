/*
 * Shows a structure's panel as a group that fits itself around its children by setting its content
 * origin and its size together. UpdateLayout is the centre: child moves and removals lead to it,
 * it recomputes origin_, and it moves the frame back when the content has left stored_. Painting,
 * invalidation and GetScrollOffset all rest on origin_. Updates of the first three pins go through
 * UpdateVisibility, which moves the windows away or back only when shown_ changes. Both functions
 * do nothing until the visible flag is set.
 */
#include "panel/frames/control_group_auto_size.h"

#include <algorithm>

#include "document/structure/CContainer.h"
#include "panel/pins/GuiPinDelegates.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"
#include "registry/ClassFactories.h"

namespace quillon {

namespace {

CVisualOb* NewContainerGroup(Module_Info&) { return new control_group_auto_size(nullptr, 0, 0); }

// The pins of this class are registered with the document's (GuiPinTables.cpp).
[[maybe_unused]] const bool kRegistered =
    GuiClassTable::Register("control_group_auto_size", &NewContainerGroup);

std::int16_t Clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX));
}

}  // namespace

std::int32_t PackDelta(platform::POINT d) {
  // Going through 16 unsigned bits keeps the sign of x out of the y half: {-3, 5} packs as
  // 0x0005FFFD.
  const auto x = static_cast<std::uint16_t>(Clamp16(d.x));
  const auto y = static_cast<std::uint16_t>(Clamp16(d.y));
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | x);
}

platform::POINT UnpackDelta(std::int32_t data) {
  const auto bits = static_cast<std::uint32_t>(data);
  return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

control_group_auto_size::control_group_auto_size(CContainer* structure, std::int32_t originX,
                                                 std::int32_t originY)
    : control_group(structure), stored_{originX, originY} {
  SetFlags(kInitialFlags, true);
  controlsOnParentOut_.Connect(*this, kPinControlsOnParentOut,
                               new GuiPinUpdateDelegate_A([this] { OnControlsOnParentChanged(); }));
  controlsOnModule_.Connect(*this, kPinControlsOnModule,
                            new GuiPinUpdateDelegate_A([this] { UpdateVisibility(); }));
  controlsOnParentIn_.Connect(*this, kPinControlsOnParentIn,
                              new GuiPinUpdateDelegate_A([this] { UpdateVisibility(); }));
  // The structure reads this one itself.
  ignoreProgramChange_.Connect(*this, kPinIgnoreProgramChange, nullptr);
}

void control_group_auto_size::Show() {
  // The base goes first, since UpdateLayout does nothing while the group lacks the visible flag.
  // The windows start in place, so they are sent off only if the group turns out hidden.
  control_group::Show();
  UpdateLayout();
  UpdateShown();
  if (!shown_) SendAway(true);
}

void control_group_auto_size::Paint(platform::DC& dc) {
  if (!shown_) return;
  const POINT old = dc.OffsetViewportOrg(-origin_.x, -origin_.y);
  PaintChildren(dc);
  dc.SetViewportOrg(old);
}

void control_group_auto_size::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (code != visual_code::kPanelShift || !Structure() ||
      source != static_cast<Notifier*>(Structure())) {
    control_group::OnNotify(source, code, data);
    return;
  }
  if (shifting_) return;  // its own: the other views scroll
  CVisualOb* view = PanelViewAbove();
  if (!view || view->GetViewType() != kPanelView) return;
  const POINT d = UnpackDelta(data);
  // The origin moves by d, so the content appears to move by -d and the windows go with it.
  CVisualOb::OffsetWindows(-d.x, -d.y);
  origin_ = {origin_.x + d.x, origin_.y + d.y};
}

platform::RECT control_group_auto_size::ContentArea(bool natural) {
  RECT all{};
  auto it = CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    CVisualOb* child = it->Current();
    RECT r = child->GetRect();
    if (natural) {
      const VisualSize s = child->CalcSize(kUnbounded, kUnbounded);
      r = {r.left, r.top, r.left + s.cx, r.top + s.cy};
    }
    all = platform::UnionRect(all, r);
  }
  // A union of {20, 10, 220, 110} leaves {28, 18, 212, 102}, which means an origin of (28, 18) and
  // a size of 184 x 84.
  return platform::IsRectEmpty(all) ? RECT{} : platform::InflateRect(all, -kBand, -kBand);
}

VisualSize control_group_auto_size::CalcSize(std::int32_t, std::int32_t) {
  const RECT area = ContentArea(true);
  origin_ = {area.left, area.top};
  // A union narrower than its two bands comes out negative and counts as 0.
  const VisualSize size{std::max(area.right - area.left, 0), std::max(area.bottom - area.top, 0)};
  StoreCalcSize(size);
  return size;
}

void control_group_auto_size::InvalidateRect(const RECT& rect) {
  control_group::InvalidateRect(platform::OffsetRect(rect, -origin_.x, -origin_.y));
}

void control_group_auto_size::RemoveChild(CVisualOb* child) {
  control_group::RemoveChild(child);
  UpdateLayout();
}

CVisualOb* control_group_auto_size::FindObjectAt(std::int32_t x, std::int32_t y, bool* hit) {
  return shown_ ? control_group::FindObjectAt(x, y, hit) : nullptr;
}

CVisualOb* control_group_auto_size::PanelViewAbove() {
  CVisualOb* top = nullptr;
  for (CVisualOb* p = GetParent(); p; p = p->GetParent()) {
    if (dynamic_cast<CMyView_base*>(p)) return p;
    top = p;
  }
  return top;
}

void control_group_auto_size::SendAway(bool away) {
  const std::int32_t d = away ? kAway : -kAway;
  // The shift is relative, so away and back must alternate for the windows to return to their
  // place.
  CVisualOb::OffsetWindows(d, d);
  Invalidate(false);
}

void control_group_auto_size::UpdateShown() {
  // As soon as something observes pin 0 its value decides, whatever pin 2 holds.
  const bool v = controlsOnParentOut_.ObserverCount() > 0 ? controlsOnParentOut_.GetValue()
                                                          : controlsOnParentIn_.GetValue();
  const std::int32_t type = GetParent() ? GetParent()->GetViewType() : 0;
  shown_ = type == kPanelView ? v : type == kStructureView && controlsOnModule_.GetValue();
}

void control_group_auto_size::UpdateVisibility() {
  if (!TestFlags(vflag::kVisible)) return;
  const bool was = shown_;
  UpdateShown();
  if (shown_ != was) SendAway(!shown_);
}

void control_group_auto_size::OnControlsOnParentChanged() {
  if (CContainer* structure = Structure())
    structure->SetControlsOnParentOption(controlsOnParentOut_.GetValue());
  UpdateVisibility();
}

void control_group_auto_size::UpdateLayout() {
  // layingOut_ keeps the resizing and moving below from starting a second layout inside this one.
  if (!TestFlags(vflag::kVisible) || layingOut_) return;
  layingOut_ = true;
  const RECT before = GetRect();
  const POINT originBefore = origin_;
  const RECT area = ContentArea(false);
  origin_ = {area.left, area.top};
  if (area.right - area.left != before.right - before.left ||
      area.bottom - area.top != before.bottom - before.top)
    CPaintObject::SetRect({before.left, before.top, before.left + area.right - area.left,
                           before.top + area.bottom - area.top});
  CVisualOb* view = PanelViewAbove();
  if (view) {
    const POINT p = OffsetBetween(view, {0, 0});
    // The first layout has nothing to hold to, so it takes the present place as the reference.
    if (stored_.x == kUnplaced && stored_.y == kUnplaced) {
      stored_ = p;
      if (CContainer* structure = Structure()) structure->SetPanelOrigin(p);
    } else if (p != stored_) {
      // The frame goes back by d; the content and the windows, already where the stored
      // origin puts them, stay (the windows move back as much as the frame's move takes them).
      const POINT d{stored_.x - p.x, stored_.y - p.y};
      if (CContainer* structure = Structure()) {
        // The notice can come back to this group as well; the flag makes OnNotify skip it, since
        // origin_ is already up to date.
        shifting_ = true;
        structure->NotifyChange(visual_code::kPanelShift, PackDelta(d));
        shifting_ = false;
      }
      // With stored_ at (100, 50) and p at (108, 50), d is (-8, 0): the windows go 8 right here
      // and the frame 8 left below.
      CVisualOb::OffsetWindows(-d.x, -d.y);
      // The outermost ancestor below the view is the one to move, so the frames around this group
      // go along.
      CVisualOb* top = this;
      while (top->GetParent() && top->GetParent() != view) top = top->GetParent();
      top->MoveBy(d.x, d.y);
    }
  }
  // Read again because the steps above may have resized or moved the group; the union repaints
  // both the place left and the place taken.
  const RECT after = GetRect();
  if (after != before || origin_ != originBefore)
    if (CVisualOb* parent = GetParent()) parent->InvalidateRect(platform::UnionRect(before, after));
  layingOut_ = false;
}

}  // namespace quillon
