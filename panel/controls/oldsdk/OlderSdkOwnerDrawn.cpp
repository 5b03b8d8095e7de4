/*
 * Places an older module's owner-drawn face on a panel and carries painting, mouse and visibility
 * events from it to the document. AddFaceTo builds the holder, lets the module's panel part create
 * the face inside it and then lays it out. Later events arrive with the face alone, and HolderOf
 * finds the holder under which the document knows it. PaintFace also turns the drawing context's
 * clip into a pixel window for the module.
 */
#include "panel/controls/oldsdk/OlderSdkOwnerDrawn.h"

#include <algorithm>

#include "document/modules/CPlugin.h"
#include "panel/controls/oldsdk/OlderSdkFaceHolder.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"
#include "platform/gfx/Surface.h"

namespace quillon {

namespace {

FaceWindow ModeOf(const CPlugin2& document) {
  return document.FaceMode() != 0 ? FaceWindow::ownWindow : FaceWindow::windowless;
}

}  // namespace

std::unique_ptr<IOlderSdkPanelPart> MakeOlderSdkOwnerDrawn(CPlugin2& document) {
  return std::make_unique<OlderSdkOwnerDrawn>(document);
}

// The face mode is read once, at construction; any non-zero mode gives the face a window of its
// own.
OlderSdkOwnerDrawn::OlderSdkOwnerDrawn(CPlugin2& document)
    : hasOwnerDrawn(&document, ModeOf(document)), document_(document) {}

// Returns null, with nothing added, when the module has no face on the panel view or its panel
// part is of another type. Otherwise the panel owns the holder and the caller gets a plain pointer
// to it.
OlderSdkFaceHolder* OlderSdkOwnerDrawn::AddFaceTo(CVisualOb& panel, CPlugin2& document) {
  if (!document.HasFaceOn(kPanelView)) return nullptr;
  auto* part = dynamic_cast<OlderSdkOwnerDrawn*>(document.PanelPart());
  if (!part) return nullptr;
  auto* holder = new OlderSdkFaceHolder(document);
  if (document.FaceFlags() & CPlugin2::kFaceKeepsLargerSize)
    holder->SetFlags(owner_drawn::kKeepSize, true);
  panel.AddOwnedChild(holder);
  part->CreateOwnerDrawnView(holder);
  // Placed once its face is in it, so that the face is laid out in its rectangle.
  const platform::RECT stored = document.GetRect(kPanelView);
  const VisualSize natural = holder->CalcSize(document.FaceWidth(), document.FaceHeight());
  // An empty stored rectangle still supplies the position: {10, 20, 10, 20} with a natural size of
  // 80 by 30 becomes {10, 20, 90, 50}. One that is not empty is used as it is.
  holder->SetRect(platform::IsRectEmpty(stored)
                      ? platform::RECT{stored.left, stored.top, stored.left + natural.cx,
                                       stored.top + natural.cy}
                      : stored);
  return holder;
}

VisualSize OlderSdkOwnerDrawn::GetDefaultSize() {
  return {document_.FaceWidth(), document_.FaceHeight()};
}

// Null for a null face or one whose parent is not a holder; the event methods below then do
// nothing.
OlderSdkFaceHolder* OlderSdkOwnerDrawn::HolderOf(CVisualOb* face) {
  return face ? dynamic_cast<OlderSdkFaceHolder*>(face->GetParent()) : nullptr;
}

// The module gets the visible part of the face (the clip at the viewport origin) and writes
// nothing outside it.
void OlderSdkOwnerDrawn::PaintFace(CVisualOb* face, platform::DC& dc) {
  OlderSdkFaceHolder* holder = HolderOf(face);
  if (!holder) return;
  const platform::POINT size = holder->FaceSize();
  const platform::POINT origin = dc.ViewportOrg();
  const platform::RECT clip = dc.DeviceClip();
  // Device coordinates. An origin of (50, 40), a face of 100 by 60 and a clip of {80, 0, 400, 90}
  // give {80, 40, 150, 90}.
  const platform::RECT visible{std::max(origin.x, clip.left), std::max(origin.y, clip.top),
                               std::min(origin.x + size.x, clip.right),
                               std::min(origin.y + size.y, clip.bottom)};
  // Leaves before a row address is taken, so the module is not called for a face that is wholly
  // clipped away.
  if (visible.left >= visible.right || visible.top >= visible.bottom) return;
  platform::Surface& target = dc.Target();
  oldsdk::FaceSurface surface{};
  // Points at the first visible pixel and not at the face's corner, so it corresponds to
  // (clipLeft, clipTop) in the face's coordinates.
  surface.pixels = target.Row(visible.top) + visible.left;
  // Negative when rows are stored bottom-up, so that adding the stride still moves one row down
  // the picture.
  surface.stride = target.Order() == platform::RowOrder::topDown ? target.Width() : -target.Width();
  // From here on relative to the face: the example above gives left 30, top 0, right 100 and
  // bottom 50.
  surface.clipLeft = visible.left - origin.x;
  surface.clipTop = visible.top - origin.y;
  surface.clipRight = visible.right - origin.x;
  surface.clipBottom = visible.bottom - origin.y;
  document_.PaintFace(*holder, surface);
}

void OlderSdkOwnerDrawn::OnFaceLButtonDown(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                                           std::int32_t y) {
  // The coordinates are passed on as received; the holder tells the document which face they
  // belong to.
  if (OlderSdkFaceHolder* holder = HolderOf(face))
    document_.MouseOnFace(*holder, oldsdk::kGuiMouseDown, x, y, flags);
}

void OlderSdkOwnerDrawn::OnFaceLButtonUp(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                                         std::int32_t y) {
  if (OlderSdkFaceHolder* holder = HolderOf(face))
    document_.MouseOnFace(*holder, oldsdk::kGuiMouseUp, x, y, flags);
}

void OlderSdkOwnerDrawn::OnFaceMouseMove(CVisualOb* face, std::uint32_t flags, std::int32_t x,
                                         std::int32_t y) {
  if (OlderSdkFaceHolder* holder = HolderOf(face))
    document_.MouseOnFace(*holder, oldsdk::kGuiMouseMove, x, y, flags);
}

// Showing and hiding reach the document through the same call, told apart by the flag.
void OlderSdkOwnerDrawn::OnFaceShown(CVisualOb* face) {
  if (OlderSdkFaceHolder* holder = HolderOf(face)) document_.FaceShown(*holder, true);
}

void OlderSdkOwnerDrawn::OnFaceHidden(CVisualOb* face) {
  if (OlderSdkFaceHolder* holder = HolderOf(face)) document_.FaceShown(*holder, false);
}

}  // namespace quillon
