/*
 * Stands between an older module's document and the face shown on the panel. The constructor
 * registers the holder with the document, and the destructor or the document's destroyed notice
 * undoes that, whichever comes first. The module's questions in between go through FaceOrSelf to
 * the face.
 */
#include "panel/controls/oldsdk/OlderSdkFaceHolder.h"

#include "document/modules/CPlugin.h"
#include "panel/skins/SkinInfo.h"
#include "platform/gfx/Font.h"
#include "panel/window/CWndOb.h"

namespace quillon {

OlderSdkFaceHolder::OlderSdkFaceHolder(CPlugin2& document)
    : CGroupStack(&document), document_(&document) {
  SetSpacing(0, 0);
  document.Attach(this);
  // Two separate ties: Attach brings the notices that OnNotify relies on, AttachFace registers
  // this holder as a face.
  document.AttachFace(this);
}

OlderSdkFaceHolder::~OlderSdkFaceHolder() {
  if (document_) document_->DetachFace(this);
}

void OlderSdkFaceHolder::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (code == Notifier::kDestroyed && source == document_) {
    // Has to happen before the base sees the notice, because the base may delete this holder. With
    // document_ already null, the destructor then does not detach a second time.
    document_->DetachFace(this);
    document_ = nullptr;
  }
  CGroupStack::OnNotify(source, code, data);
}

CVisualOb* OlderSdkFaceHolder::Face() {
  auto it = CreateChildIterator();
  it->First();
  return it->IsDone() ? nullptr : it->Current();
}

// The holder answers for itself while it has no child, so callers need no null check. The cast is
// needed because Face is not const.
CVisualOb* OlderSdkFaceHolder::FaceOrSelf() const {
  auto* self = const_cast<OlderSdkFaceHolder*>(this);
  CVisualOb* face = self->Face();
  return face ? face : self;
}

platform::POINT OlderSdkFaceHolder::FaceSize() const {
  const RECT r = FaceOrSelf()->GetRect();
  return {r.right - r.left, r.bottom - r.top};
}

void OlderSdkFaceHolder::InvalidateFaceRect(const platform::RECT& rect) {
  FaceOrSelf()->InvalidateRect(rect);
}

void OlderSdkFaceHolder::CaptureMouse(bool take) {
  CVisualOb* face = FaceOrSelf();
  if (take)
    face->SetCapture();
  else if (CaptureOwner() == face)
    face->ReleaseCapture();
}

bool OlderSdkFaceHolder::HoldsMouse() const { return CaptureOwner() == FaceOrSelf(); }

std::intptr_t OlderSdkFaceHolder::WindowHandle() const {
  // Gives 0 for a windowless face, and also for a window object whose window does not exist at the
  // moment.
  auto* window = dynamic_cast<CWndOb*>(FaceOrSelf());
  return window ? reinterpret_cast<std::intptr_t>(window->Wnd()) : 0;
}

void* OlderSdkFaceHolder::ParentObject() const { return FaceOrSelf()->GetParent(); }

platform::POINT OlderSdkFaceHolder::OffsetTo(const IOlderSdkFace& other,
                                             platform::POINT point) const {
  // A face of another implementation has no panel object to measure against, so the point comes
  // back unchanged.
  const auto* to = dynamic_cast<const OlderSdkFaceHolder*>(&other);
  return to ? FaceOrSelf()->OffsetBetween(to->FaceOrSelf(), point) : point;
}

platform::POINT OlderSdkFaceHolder::MapToScreen(platform::POINT point) const {
  return FaceOrSelf()->MapToScreen(point.x, point.y);
}

// Returns the font's address, or 0 without a skin or font. Without a skin info is left untouched;
// with a skin it is filled even if the font is missing.
std::intptr_t OlderSdkFaceHolder::TextStyle(const std::u16string& name, std::int32_t (&info)[5]) {
  skins::SkinInfo* skin = FaceOrSelf()->GetSkin();
  if (!skin) return 0;
  const skins::TextStyle& style = skin->FindStyle(name);
  info[0] = style.size;
  info[1] = style.colour;
  info[2] = style.background;
  info[3] = style.flags;
  info[4] = skin->GetTextMetrics(name).y;
  std::shared_ptr<platform::Font> font = skin->GetFontByName(name);
  if (!font) return 0;
  // Taken before the move below, which leaves font empty.
  const auto address = reinterpret_cast<std::intptr_t>(font.get());
  fonts_[name] = std::move(font);
  return address;
}

}  // namespace quillon
