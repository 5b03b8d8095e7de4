#pragma once
// The frame around a module's controls on the panel: an 8-pixel margin around one child, never
// hit itself (presses reach the child or pass through). Its natural size is the child's plus the
// margins, where a child that keeps its width (0x2) or height (0x20) takes the module's stored
// panel size on that axis. It grows to a child that keeps a size, and fits any other child
// exactly. GUI thread only.

#include <memory>

#include "panel/window/CPaintObject.h"

namespace quillon {

class control_frame_grab : public CPaintObject {
 public:
  static constexpr std::int32_t kMargin = 8;
  // Owned, movable, repaint on selection.
  static constexpr std::uint32_t kInitialFlags = 0x700;
  static constexpr VisualSize kEmptySize{16, 16};

  // Takes `rect` inflated by the margin on every side.
  control_frame_grab(CDocOb* model, const RECT& rect);
  ~control_frame_grab() override { DeleteOwnedChildren(); }

  bool HitTest(POINT) override { return false; }
  bool IsMouseTarget() override { return false; }
  void SetSelected(bool on) override;
  // The windowless SetRect; the child fills the rect less the margins.
  void SetRect(const RECT& rect) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void OnChildRectChanged(CVisualOb* child) override;
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(child_);
  }

 private:
  CVisualOb* child_ = nullptr;
};

}  // namespace quillon
