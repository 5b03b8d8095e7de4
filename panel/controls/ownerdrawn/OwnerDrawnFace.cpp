#include "panel/controls/ownerdrawn/OwnerDrawnFace.h"

#include "document/docob/CDocOb.h"
#include "engine/notify/Notifier.h"

namespace quillon {

bool OwnerDrawnFace::OwnerNotice(CVisualOb& self, Notifier* source, std::int32_t code) {
  if (!owner_ || source != notifier_) return false;
  if (code == docob_code::kRedrawFaces) {
    RedrawFace();
    return true;
  }
  if (code != Notifier::kDestroyed) return false;
  // Forgotten first: hiding on the way out must not call an owner that is being destroyed.
  owner_ = nullptr;
  source->Detach(&self);
  if (CVisualOb* parent = self.GetParent()) parent->DeleteChild(&self);
  return true;
}

}  // namespace quillon
