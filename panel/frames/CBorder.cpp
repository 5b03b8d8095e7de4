/*
 * Keeps one child and the bevel around it in step, in both directions: SetRect pushes the border's
 * size down to the child, and OnChildRectChanged pulls the child's size back up when the auto-size
 * flag is set. These two and CalcSize take the margin from Inset(), so layout and measuring use
 * the same one.
 */
#include "panel/frames/CBorder.h"

#include "panel/frames/FrameColours.h"
#include "platform/gfx/DC.h"

namespace quillon {

std::int32_t CBorder::Inset() const {
  return TestFlags(vflag::kKeepWidth | vflag::kKeepHeight) ? 3 : 1;
}

void CBorder::SetRect(const RECT& rect) {
  CPaintObject::SetRect(rect);
  if (!child_) return;
  const std::int32_t m = Inset();
  // The child's rect is relative to the border, so only the size of rect counts: 100 x 60 with an
  // inset of 3 gives {3, 3, 97, 57}.
  child_->SetRect({m, m, rect.right - rect.left - m, rect.bottom - rect.top - m});
}

VisualSize CBorder::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  const std::int32_t m = Inset();
  VisualSize size = child_ ? child_->CalcSize(maxWidth - m, maxHeight - m) : VisualSize{};
  size = {size.cx + 2 * m, size.cy + 2 * m};
  StoreCalcSize(size);
  return size;
}

void CBorder::OnChildRectChanged(CVisualOb* child) {
  if (!TestFlags(vflag::kAutoSize)) return;
  const std::int32_t m = Inset();
  const RECT c = child->GetRect();
  const RECT r = GetRect();
  // The comparison below ends the exchange between border and child once both sizes agree.
  const RECT sized{r.left, r.top, r.left + c.right - c.left + 2 * m,
                   r.top + c.bottom - c.top + 2 * m};
  // SetRect tells the parent.
  if (sized != r) SetRect(sized);
}

void CBorder::PaintSelf(platform::DC& dc) { PaintBevel(dc); }

void CBorder::PaintBevel(platform::DC& dc) {
  const RECT c = GetClientRect();
  const std::int32_t w = c.right, h = c.bottom;
  const POINT shadow[] = {{w - 1, 0}, {w - 1, h - 1}, {0, h - 1}};
  const POINT light[] = {{0, h - 1}, {0, 0}, {w - 1, 0}};
  dc.Polyline(shadow, frame_colour::kButtonShadow);
  dc.Polyline(light, frame_colour::kBevelLight);
}

}  // namespace quillon
