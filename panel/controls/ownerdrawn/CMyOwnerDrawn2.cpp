/*
 * Passes a windowless face's paint, input and visibility events to the owner, with the base
 * handling following for presses, releases and keys but not for moves. The owner pointer is tested
 * at each call because notice 8 clears it, after which painting draws nothing and input gets only
 * the base treatment.
 */
#include "panel/controls/ownerdrawn/CMyOwnerDrawn2.h"

namespace quillon {

CMyOwnerDrawn2::CMyOwnerDrawn2(hasOwnerDrawn* owner, bool keepSize) : OwnerDrawnFace(owner) {
  SetFlags(InitialFlags(keepSize), true);
}

void CMyOwnerDrawn2::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  // When the notice was the owner's destruction the face may already be deleted, so the base is
  // called only for notices left unhandled.
  if (!OwnerNotice(*this, source, code)) CPaintObject::OnNotify(source, code, data);
}

void CMyOwnerDrawn2::PaintSelf(platform::DC& dc) {
  if (hasOwnerDrawn* owner = Owner()) owner->PaintFace(this, dc);
}

void CMyOwnerDrawn2::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceLButtonDown(this, flags, x, y);
  CPaintObject::HandleLButtonDown(flags, x, y);
}

void CMyOwnerDrawn2::HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceLButtonUp(this, flags, x, y);
  CPaintObject::HandleLButtonUp(flags, x, y);
}

void CMyOwnerDrawn2::HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceMouseMove(this, flags, x, y);
}

void CMyOwnerDrawn2::HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceKeyDown(this, key, repeat, flags);
  // The base forwards to the key-grab object unless that is this face.
  CPaintObject::HandleKeyDown(key, repeat, flags);
}

void CMyOwnerDrawn2::HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceKeyUp(this, key, repeat, flags);
  CPaintObject::HandleKeyUp(key, repeat, flags);
}

void CMyOwnerDrawn2::Show() {
  CPaintObject::Show();
  // The owner is told after the base has shown the face, the reverse of Hide.
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceShown(this);
}

void CMyOwnerDrawn2::Hide() {
  // Without this test, hiding a hidden face would send the owner a second OnFaceHidden.
  if (!TestFlags(vflag::kVisible)) return;
  if (hasOwnerDrawn* owner = Owner()) owner->OnFaceHidden(this);
  CPaintObject::Hide();
}

VisualSize CMyOwnerDrawn2::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // With the owner gone the natural size is 100 x 100, so a limit of 60 x 200 gives 60 x 100.
  StoreCalcSize(FaceSize(maxWidth, maxHeight));
  return GetCalcSize();
}

}  // namespace quillon
