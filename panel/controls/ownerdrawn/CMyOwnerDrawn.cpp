/*
 * Passes a windowed face's paint, mouse, key and visibility events to the owner, which does the
 * drawing and reacting. Handlers ask Owner() afresh at each call, since it turns null once the
 * owner is gone and the face is then left with the base behaviour. Presses, releases and keys go
 * to the owner first and then to the base; moves end at the owner.
 */
#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"

namespace quillon {

CMyOwnerDrawn::CMyOwnerDrawn(hasOwnerDrawn* owner, bool keepSize) : OwnerDrawnFace(owner) {
  SetFlags(InitialFlags(keepSize), true);
}

void CMyOwnerDrawn::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  // A true result can mean this face has just been deleted, so nothing here may touch a member
  // afterwards.
  if (!OwnerNotice(*this, source, code)) CWndOb::OnNotify(source, code, data);
}

void CMyOwnerDrawn::RedrawFace() {
  if (platform::Window* window = Wnd()) window->InvalidateAll(true);
}

void CMyOwnerDrawn::WmPaint(platform::DC& dc) {
  if (hasOwnerDrawn* owner = Owner()) owner->PaintFace(this, dc);
}

void CMyOwnerDrawn::OnLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceLButtonDown(this, flags, x, y);
  CWndOb::OnLButtonDown(flags, x, y);
}

void CMyOwnerDrawn::OnLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceLButtonUp(this, flags, x, y);
  CWndOb::OnLButtonUp(flags, x, y);
}

void CMyOwnerDrawn::OnMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceMouseMove(this, flags, x, y);
}

void CMyOwnerDrawn::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceKeyDown(this, key, repeat, flags);
  CWndOb::OnKeyDown(key, repeat, flags);
}

void CMyOwnerDrawn::OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceKeyUp(this, key, repeat, flags);
  CWndOb::OnKeyUp(key, repeat, flags);
}

bool CMyOwnerDrawn::CanTakeFocus() {
  const hasOwnerDrawn* owner = Owner();
  return owner && owner->FaceTakesKeys();
}

void CMyOwnerDrawn::Show() {
  // The window is made ahead of the base Show so that its keyboard setting is in place before it
  // appears.
  if (!Wnd()) CreateWnd();
  if (platform::Window* window = Wnd()) window->SetTakesKeys(CanTakeFocus());
  CWndOb::Show();
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceShown(this);
}

void CMyOwnerDrawn::Hide() {
  // A repeated Hide ends here, so the owner hears of each disappearance once, and while the window
  // still exists.
  if (!TestFlags(vflag::kVisible)) return;
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceHidden(this);
  CWndOb::Hide();
}

VisualSize CMyOwnerDrawn::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  StoreCalcSize(FaceSize(maxWidth, maxHeight));
  return GetCalcSize();
}

}  // namespace quillon
