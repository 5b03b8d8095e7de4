#pragma once
// A windowless frame around one child: the child sits inset by Inset() pixels on every side (3
// with flag 0x2 or 0x20, else 1) and the frame draws a two-tone bevel on its edge. With the
// auto-size flag the border follows its child's size. The child is owned when added owned.
// GUI thread only.

#include <memory>

#include "panel/window/CPaintObject.h"

namespace quillon {

class CBorder : public CPaintObject {
 public:
  explicit CBorder(CDocOb* model = nullptr) : CPaintObject(model) {}
  ~CBorder() override { DeleteOwnedChildren(); }

  // The windowless SetRect, then the child fills the rect less the inset.
  void SetRect(const RECT& rect) override;
  // The child's size (asked with the limits less the inset) plus the inset on both sides.
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  // With 0x200000: the child's size plus twice the inset, at the border's own corner.
  void OnChildRectChanged(CVisualOb* child) override;
  void PaintSelf(platform::DC& dc) override;
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(child_);
  }
  std::int32_t Inset() const;

 protected:
  // The bevel over the client rect: shadow on the right and bottom, light on the left and top.
  void PaintBevel(platform::DC& dc);

 private:
  CVisualOb* child_ = nullptr;
};

}  // namespace quillon
