/*
 * Joins module documents to the owner-drawn face: the constructors hand the object's CDocOb side
 * to hasOwnerDrawn, and Refresh sends the redraw notice to the observers of that same side.
 */
#include "panel/controls/base/Ctl_SelfDrawing.h"

#include "document/docob/CDocOb.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_SelfDrawing, CControl, 1)
QUILLON_IMPLEMENT_SERIAL(Ctl_SelfDrawing2, CUG, 1)

Ctl_SelfDrawing::Ctl_SelfDrawing() : Ctl_SelfDrawing(nullptr) {}

Ctl_SelfDrawing::Ctl_SelfDrawing(Module_Info* type)
    : Ctl_SelfDrawing(type, FaceWindow::ownWindow) {}

// CControl is the first base and so is already constructed when its CDocOb part is passed on.
Ctl_SelfDrawing::Ctl_SelfDrawing(Module_Info* type, FaceWindow mode)
    : CControl(type), hasOwnerDrawn(static_cast<CDocOb*>(this), mode) {}

void Ctl_SelfDrawing::Serialize(platform::CArchive& ar) {
  // A record from file version 110999 has no rectangle; reading one there would consume bytes that
  // belong to what follows.
  SerializeWithRect(ar, LoadingFileVersion() >= kFirstVersionWithControlRect);
}

// Qualified to choose the module's notifier, as the generic_parameter base has observers of its
// own.
void Ctl_SelfDrawing::Refresh() { CDocOb::Notify(docob_code::kRedrawFaces, 0); }

Ctl_SelfDrawing2::Ctl_SelfDrawing2() : Ctl_SelfDrawing2(nullptr) {}

Ctl_SelfDrawing2::Ctl_SelfDrawing2(Module_Info* type)
    : CUG(type), hasOwnerDrawn(static_cast<CDocOb*>(this), FaceWindow::ownWindow) {}

void Ctl_SelfDrawing2::Serialize(platform::CArchive& ar) {
  CUG::Serialize(ar);
  panelRect_.Read(ar);
}

platform::RECT Ctl_SelfDrawing2::GetRect(std::int32_t viewKind) {
  return viewKind == kPanelView ? panelRect_.Get() : CUG::GetRect(viewKind);
}

void Ctl_SelfDrawing2::SetRect(std::int32_t viewKind, const platform::RECT& rect) {
  if (viewKind == kPanelView)
    panelRect_.Set(*this, rect);
  else
    CUG::SetRect(viewKind, rect);
}

void Ctl_SelfDrawing2::Refresh() { Notify(docob_code::kRedrawFaces, 0); }

}  // namespace quillon
