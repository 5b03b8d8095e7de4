/*
 * Binds one windowless panel object to an older-SDK module's document for the object's lifetime.
 * The constructor sizes the face and attaches it, and the destructor undoes that. In between,
 * paints, left-button events and visibility changes go to the document, each naming this face. In
 * the other direction the document can ask through IOlderSdkFace for the size, the mouse capture
 * and point conversions.
 */
#include "panel/window/OlderSdkFace.h"

#include <algorithm>

#include "platform/gfx/DC.h"
#include "platform/gfx/Surface.h"

namespace quillon {

OlderSdkFace::OlderSdkFace(CPlugin2& document) : CPaintObject(&document), document_(document) {
  // The size is set before attaching, so a document that calls FaceSize() from AttachFace already
  // gets the module's size.
  CPaintObject::SetRect({0, 0, document.FaceWidth(), document.FaceHeight()});
  document_.AttachFace(this);
}

OlderSdkFace::~OlderSdkFace() {
  // Only this face's own capture is released; another object's capture stays.
  if (CaptureOwner() == this) ReleaseCapture();
  document_.DetachFace(this);
}

void OlderSdkFace::PaintSelf(platform::DC& dc) {
  const platform::POINT size = FaceSize();
  const platform::POINT origin = dc.ViewportOrg();
  const platform::RECT face{origin.x, origin.y, origin.x + size.x, origin.y + size.y};
  const platform::RECT clip = dc.DeviceClip();
  // Intersects face and clip in device coordinates. A face 100 wide at x 10 under a clip from 40
  // to 200 is visible from 40 to 110, which gives clipLeft 30 and clipRight 100 relative to the
  // face.
  const platform::RECT visible{std::max(face.left, clip.left), std::max(face.top, clip.top),
                               std::min(face.right, clip.right),
                               std::min(face.bottom, clip.bottom)};
  if (visible.left >= visible.right || visible.top >= visible.bottom) return;
  platform::Surface& target = dc.Target();
  oldsdk::FaceSurface surface{};
  // The pointer addresses the visible corner, not the face's corner. The stride is in pixels and
  // is negative for bottom-up targets, so adding it moves one row down the picture in either row
  // order.
  surface.pixels = target.Row(visible.top) + visible.left;
  surface.stride = target.Order() == platform::RowOrder::topDown ? target.Width() : -target.Width();
  surface.clipLeft = visible.left - face.left;
  surface.clipTop = visible.top - face.top;
  surface.clipRight = visible.right - face.left;
  surface.clipBottom = visible.bottom - face.top;
  document_.PaintFace(*this, surface);
}

void OlderSdkFace::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  document_.MouseOnFace(*this, oldsdk::kGuiMouseDown, x, y, flags);
}

void OlderSdkFace::HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  document_.MouseOnFace(*this, oldsdk::kGuiMouseUp, x, y, flags);
}

void OlderSdkFace::HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  document_.MouseOnFace(*this, oldsdk::kGuiMouseMove, x, y, flags);
}

void OlderSdkFace::Show() {
  CPaintObject::Show();
  document_.FaceShown(*this, true);
}

void OlderSdkFace::Hide() {
  CPaintObject::Hide();
  document_.FaceShown(*this, false);
}

platform::POINT OlderSdkFace::FaceSize() const {
  const RECT r = const_cast<OlderSdkFace*>(this)->GetRect();
  return {r.right - r.left, r.bottom - r.top};
}

void OlderSdkFace::CaptureMouse(bool take) {
  if (take)
    SetCapture();
  else if (CaptureOwner() == this)
    ReleaseCapture();
}

bool OlderSdkFace::HoldsMouse() const { return CaptureOwner() == this; }

platform::POINT OlderSdkFace::OffsetTo(const IOlderSdkFace& other, platform::POINT point) const {
  auto* self = const_cast<OlderSdkFace*>(this);
  // A face that is not also a CVisualOb shares no object tree to measure in, so the point comes
  // back unchanged.
  auto* to = dynamic_cast<CVisualOb*>(const_cast<IOlderSdkFace*>(&other));
  return to ? self->OffsetBetween(to, point) : point;
}

platform::POINT OlderSdkFace::MapToScreen(platform::POINT point) const {
  return const_cast<OlderSdkFace*>(this)->CPaintObject::MapToScreen(point.x, point.y);
}

}  // namespace quillon
