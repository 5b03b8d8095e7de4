#pragma once
// What both owner-drawn faces share: the owner they forward to, which they forget when the owner
// goes away (notice 8), and their size: the owner's default size clamped between 1 x 1 and the
// limits. GUI thread only.

#include "panel/controls/ownerdrawn/hasOwnerDrawn.h"
#include "panel/window/ClampSize.h"

namespace quillon {

class OwnerDrawnFace {
 public:
  // The notifier is kept apart: the interface part of an owner may die before its notifier part.
  explicit OwnerDrawnFace(hasOwnerDrawn* owner)
      : owner_(owner), notifier_(owner ? owner->OwnerNotifier() : nullptr) {}
  virtual ~OwnerDrawnFace() = default;

  // The owner, or null once it has gone away.
  hasOwnerDrawn* Owner() const { return owner_; }

 protected:
  static std::uint32_t InitialFlags(bool keepSize) {
    return owner_drawn::kFaceFlags | (keepSize ? owner_drawn::kKeepSize : 0u);
  }
  VisualSize FaceSize(std::int32_t maxWidth, std::int32_t maxHeight) const {
    const VisualSize natural = owner_ ? owner_->GetDefaultSize() : owner_drawn::kDefaultSize;
    return ClampSize(natural, {maxWidth, maxHeight}, {1, 1});
  }
  // True when the notice was the owner's (8 or 28) and is handled: `self` may be deleted then.
  bool OwnerNotice(CVisualOb& self, Notifier* source, std::int32_t code);
  // Repaints the face after the owner's notice 28.
  virtual void RedrawFace() = 0;

 private:
  hasOwnerDrawn* owner_;
  Notifier* notifier_;
};

}  // namespace quillon
