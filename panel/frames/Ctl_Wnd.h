#pragma once
// The bordered frame of a module in the structure view. Its rect is the module's rect for the
// frame's view type, kept by the module (CUG::GetRect / SetRect); the module's notice 35 for that
// view type moves the frame to it. It fills with the button face under the bevel, and a double
// click opens the module (a structure shows its panel). GUI thread only.

#include "panel/frames/CBorder.h"

namespace quillon {

class CUG;

class Ctl_Wnd : public CBorder {
 public:
  // Auto-size, tooltip, repaint on selection, movable, owned.
  static constexpr std::uint32_t kInitialFlags = 0x204700;

  // Takes `rect`, observes the module and copies its selection.
  Ctl_Wnd(CUG* module, const RECT& rect);

  // 10 (title) is ignored; 35 for this view type re-reads the module's rect.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  std::u16string GetHintText() override { return {}; }
  RECT GetRect() override;
  // The module stores the rect first.
  void SetRect(const RECT& rect) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDblClk(std::uint32_t flags, std::int32_t x, std::int32_t y) override;

 private:
  CUG* module_;
};

}  // namespace quillon
