/*
 * Wraps a child in a fixed margin and settles sizes both ways: SetRect gives the child what is
 * left inside the margin, CalcSize measures outwards from the child, and OnChildRectChanged refits
 * the frame when the child changes. Selection is passed down to the child.
 */
#include "panel/frames/control_frame_grab.h"

#include <algorithm>

#include "document/docob/CDocOb.h"
#include "platform/gfx/Rects.h"

namespace quillon {

namespace {
constexpr std::uint32_t kKeepSize = vflag::kKeepWidth | vflag::kKeepHeight;
}  // namespace

control_frame_grab::control_frame_grab(CDocOb* model, const RECT& rect) : CPaintObject(model) {
  SetFlags(kInitialFlags, true);
  // The rect given is the child's area: {10, 10, 50, 30} makes a frame of {2, 2, 58, 38}.
  CPaintObject::SetRect(platform::InflateRect(rect, kMargin, kMargin));
}

void control_frame_grab::SetSelected(bool on) {
  CPaintObject::SetSelected(on);
  if (child_) child_->SetSelected(on);
}

void control_frame_grab::SetRect(const RECT& rect) {
  CPaintObject::SetRect(rect);
  if (child_)
    child_->SetRect(
        {kMargin, kMargin, rect.right - rect.left - kMargin, rect.bottom - rect.top - kMargin});
}

VisualSize control_frame_grab::CalcSize(std::int32_t, std::int32_t) {
  VisualSize size = kEmptySize;
  if (child_) {
    // The flags are copied from the child first, because the tests below read them from this
    // frame.
    SetFlags(vflag::kKeepWidth, child_->TestFlags(vflag::kKeepWidth));
    SetFlags(vflag::kKeepHeight, child_->TestFlags(vflag::kKeepHeight));
    size = child_->CalcSize(kUnbounded, kUnbounded);
    const RECT stored = GetModel() ? GetModel()->GetRect(GetViewType()) : RECT{};
    const std::int32_t w = stored.right - stored.left, h = stored.bottom - stored.top;
    // A stored extent of 0 leaves the natural size; a stored width of 120 ends as 136 with both
    // margins.
    if (w != 0 && TestFlags(vflag::kKeepWidth)) size.cx = w;
    if (h != 0 && TestFlags(vflag::kKeepHeight)) size.cy = h;
    size = {size.cx + 2 * kMargin, size.cy + 2 * kMargin};
  }
  StoreCalcSize(size);
  return size;
}

void control_frame_grab::OnChildRectChanged(CVisualOb* child) {
  const RECT inflated = platform::InflateRect(child->GetRect(), kMargin, kMargin);
  const RECT r = GetRect();
  std::int32_t w = inflated.right - inflated.left, h = inflated.bottom - inflated.top;
  // Either flag is enough to stop the frame from shrinking, on both axes.
  if (child->TestFlags(kKeepSize)) {
    w = std::max(w, r.right - r.left);
    h = std::max(h, r.bottom - r.top);
  }
  const RECT sized{r.left, r.top, r.left + w, r.top + h};
  if (sized != r) SetRect(sized);
}

}  // namespace quillon
