/*
 * Makes a face of the kind the mode selects and links it to its panel and its owner's notifier.
 */
#include "panel/controls/ownerdrawn/hasOwnerDrawn.h"

#include "engine/notify/Notifier.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn.h"
#include "panel/controls/ownerdrawn/CMyOwnerDrawn2.h"

namespace quillon {

CVisualOb* hasOwnerDrawn::CreateOwnerDrawnView(CVisualOb* panel, void*) {
  const bool keepSize = panel->TestFlags(owner_drawn::kKeepSize);
  CVisualOb* face = mode_ == FaceWindow::ownWindow
                        ? static_cast<CVisualOb*>(new CMyOwnerDrawn(this, keepSize))
                        : new CMyOwnerDrawn2(this, keepSize);
  panel->AddOwnedChild(face);
  face->SetFlags(vflag::kEraseOnMove, true);
  if (owner_) owner_->Attach(face);
  // Called last, so an owner's override finds the face already parented and observing the
  // notifier.
  OnFaceCreated(face);
  return face;
}

}  // namespace quillon
