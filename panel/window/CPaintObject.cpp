/*
 * Keeps the shown area of a windowless object in step with its state: changes of selection,
 * stacking, visibility and rect end in an invalidation handed to the parent, in the parent's
 * coordinates. Show and SetRect store the paint rect, and the other operations invalidate what
 * these two stored. Input passes through the Handle* operations, whose defaults mostly fall back
 * to the base class.
 */
#include "panel/window/CPaintObject.h"

#include "document/docob/CDocOb.h"
#include "panel/visual/PanelState.h"
#include "panel/window/CWndOb.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/Window.h"

namespace quillon {

namespace {
constexpr std::int32_t kSelectionEcho = 36;
}

void CPaintObject::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (code != docob_code::kSelection && code != kSelectionEcho) {
    CVisualOb::OnNotify(source, code, data);
    return;
  }
  // Compared before the base call, which may change the selection; afterwards the difference could
  // be lost. Any nonzero data counts as selected, so data 1 on a selected object repaints nothing.
  const bool differed = (data != 0) != IsSelected();
  CVisualOb::OnNotify(source, code, data);
  if (differed && TestFlags(vflag::kRepaintOnSelect)) InvalidatePaintRect();
}

void CPaintObject::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  HandleKeyDown(key, repeat, flags);
}
void CPaintObject::OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  HandleKeyUp(key, repeat, flags);
}
void CPaintObject::OnChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {
  HandleChar(character, repeat, flags);
}
void CPaintObject::OnLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  HandleLButtonDown(flags, x, y);
}
void CPaintObject::OnLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  HandleLButtonUp(flags, x, y);
}
void CPaintObject::OnMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  HandleMouseMove(flags, x, y);
}
void CPaintObject::OnLButtonDblClk(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  HandleLButtonDblClk(flags, x, y);
}

void CPaintObject::HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  CVisualOb::OnKeyDown(key, repeat, flags);
}
void CPaintObject::HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  CVisualOb::OnKeyUp(key, repeat, flags);
}
// The character is handed on once, whatever the repeat count.
void CPaintObject::HandleChar(std::uint32_t character, std::uint32_t, std::uint32_t) {
  OnCharTab(character);
}
void CPaintObject::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  CVisualOb::OnLButtonDown(flags, x, y);
}
void CPaintObject::HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  CVisualOb::OnLButtonUp(flags, x, y);
}
void CPaintObject::HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  CVisualOb::OnMouseMove(flags, x, y);
}

// Does not look at this object's own visible flag; without a parent nothing happens.
void CPaintObject::InvalidatePaintRect() {
  if (CVisualOb* parent = GetParent()) parent->InvalidateRect(paintRect_);
}

void CPaintObject::Invalidate(bool) { InvalidatePaintRect(); }

void CPaintObject::Paint(platform::DC& dc) {
  PaintSelf(dc);
  PaintChildren(dc);
}

void CPaintObject::BringToFront() {
  CVisualOb::BringToFront();
  InvalidatePaintRect();
}

void CPaintObject::SendToBack() {
  CVisualOb::SendToBack();
  InvalidatePaintRect();
}

void CPaintObject::SetFocus() {
  CWndOb* window = OwningWindowObject();
  // The focus owner is read before the base call, which may name a new one. With no owner the cast
  // gives null and the window is left alone.
  if (window && dynamic_cast<CWndOb*>(static_cast<CVisualOb*>(Panel().focusOwner)))
    window->TakeFocus();
  CVisualOb::SetFocus();
}

void CPaintObject::SetSelected(bool on) {
  if (on == IsSelected()) return;
  CVisualOb::SetSelected(on);
  InvalidatePaintRect();
}

void CPaintObject::Hide() {
  if (!TestFlags(vflag::kVisible)) return;
  InvalidatePaintRect();
  CVisualOb::Hide();
}

void CPaintObject::Show() {
  // Taken anew, since a subclass's GetRect may have changed without a SetRect; the invalidation
  // below then covers the place where the object appears.
  paintRect_ = GetRect();
  CVisualOb::Show();
  InvalidatePaintRect();
}

void CPaintObject::SetRect(const RECT& rect) {
  if (rect == paintRect_) return;
  // The rect last stored here: a subclass's GetRect may answer its model's, already changed.
  const RECT old = CVisualOb::GetRect();
  // Covers the old and the new place, so that what lay under the old one is repainted too: (0, 0,
  // 10, 10) and (20, 0, 30, 10) give (0, 0, 30, 10).
  const RECT dirty = platform::UnionRect(paintRect_, rect);
  const std::int32_t dx = rect.left - old.left, dy = rect.top - old.top;
  paintRect_ = rect;
  CVisualOb::SetRect(rect);
  // A change of size alone leaves both offsets 0 and moves no window.
  if (dx != 0 || dy != 0) CVisualOb::OffsetWindows(dx, dy);
  if (TestFlags(vflag::kVisible))
    if (CVisualOb* parent = GetParent()) parent->InvalidateRect(dirty);
}

platform::RECT CPaintObject::GetClientRect() { return platform::RectAtOrigin(GetRect()); }

// An object at (10, 20) passes (2, 3, 6, 7) up as (12, 23, 16, 27). A hidden object ends the
// climb.
void CPaintObject::InvalidateRect(const RECT& rect) {
  CVisualOb* parent = GetParent();
  if (!TestFlags(vflag::kVisible) || !parent) return;
  const RECT r = GetRect();
  parent->InvalidateRect(platform::OffsetRect(rect, r.left, r.top));
}

}  // namespace quillon
