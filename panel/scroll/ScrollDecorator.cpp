/*
 * Keeps a scroll position over one child and turns wheel, bar and timer input into changes of it.
 * A layout pass runs CalcSize, then SetRect, then UpdateScrollBars, which derives the client area
 * and both bar ranges from the content. Input passes through Clamp and MoveAxis to
 * SetScrollPosition, which writes scroll_ and the bars' pos together, shifts the window and
 * notifies the child. The child's rect stays at the content origin, and WmPaint applies the
 * offset. Auto-scroll takes two stages: WmTimer marks a step as pending and AutoScrollStep carries
 * it out.
 */
#include "panel/scroll/ScrollDecorator.h"

#include <algorithm>

#include "panel/visual/PanelState.h"
#include "platform/gfx/DC.h"

namespace quillon {

using platform::ScrollBar;
using platform::ScrollCode;

namespace {
constexpr std::uint32_t kSpace = 32;
constexpr ScrollBar kBars[] = {ScrollBar::horizontal, ScrollBar::vertical};
}  // namespace

ScrollDecorator::ScrollDecorator(CDocOb* model) : CWndOb(model) {
  SetFlags(vflag::kFillRow | vflag::kOwned | vflag::kFillColumn, true);
}

ScrollDecorator::~ScrollDecorator() {
  // KillTimer needs Wnd(), so the timer is stopped here, before the base class destructor runs.
  StopAutoScroll();
  DeleteOwnedChildren();
}

void ScrollDecorator::Show() {
  // The window has to exist before UpdateScrollBars, because Publish does nothing without one.
  CreateWnd();
  CWndOb::Show();
  UpdateScrollBars();
}

void ScrollDecorator::Hide() {
  StopAutoScroll();
  CWndOb::Hide();
}

void ScrollDecorator::SetRect(const RECT& rect) {
  if (child_) {
    // The child is sized before the bars are computed, since UpdateScrollBars may measure the
    // child's rect or its children. It relies on the size that an earlier CalcSize stored.
    const VisualSize natural = child_->GetCalcSize();
    child_->SetRect({0, 0, natural.cx, natural.cy});
  }
  CWndOb::SetRect(WithinTopView(rect));
  UpdateScrollBars();
}

platform::RECT ScrollDecorator::WithinTopView(const RECT& rect) {
  // Other size modes, and a decorator without a parent, keep the rect they were given.
  if (sizeMode_ != kSizeModeFollowChild || !GetParent()) return rect;
  CVisualOb* top = GetParent();
  while (top->GetParent()) top = top->GetParent();
  // The rect is relative to the parent, so its corner is converted to the top view before the room
  // is measured. With a top view 800 wide and a corner at x = 700, 100 pixels of width remain.
  const POINT corner = GetParent()->OffsetBetween(top, {rect.left, rect.top});
  const RECT view = top->GetRect();
  const std::int32_t width = view.right - view.left, height = view.bottom - view.top;
  // A top view without an area yet gives no limit; cutting against it would shrink the window to
  // the smallest size.
  if (width <= 0 || height <= 0) return rect;
  constexpr std::int32_t smallest = 2 * platform::kScrollBarThickness;
  RECT within = rect;
  // The outer min means the rect is cut but not enlarged. The inner max leaves room for two bar
  // thicknesses even when the corner lies at or past the view's edge.
  within.right = std::min(rect.right, rect.left + std::max(width - corner.x, smallest));
  within.bottom = std::min(rect.bottom, rect.top + std::max(height - corner.y, smallest));
  return within;
}

VisualSize ScrollDecorator::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // The child is measured without limits, so its natural size stays known even when the window
  // must be smaller.
  const VisualSize content = child_ ? child_->CalcSize(kUnbounded, kUnbounded) : VisualSize{};
  constexpr std::int32_t bar = platform::kScrollBarThickness;
  VisualSize size{bar, bar};
  if (sizeMode_ == kSizeModeFollowChild) {
    // The room the layout offers bounds the window; the bars show the rest.
    const auto room = [](std::int32_t limit) {
      // An unbounded limit becomes kLargestContent; a small one is raised to two bar thicknesses.
      return limit >= kUnbounded ? kLargestContent : std::max(limit, 2 * bar);
    };
    const VisualSize bound{room(maxWidth), room(maxHeight)};
    size = {std::min(content.cx, bound.cx), std::min(content.cy, bound.cy)};
    // A cut on one axis needs a bar that takes room on the other. Content of 300 x 200 in a room
    // of 200 x 400 gives 200 x (200 + bar). The last min keeps the added thickness within the
    // room.
    if (size.cx < content.cx) size.cy += bar;
    if (size.cy < content.cy) size.cx += bar;
    size = {std::min(size.cx, bound.cx), std::min(size.cy, bound.cy)};
  }
  StoreCalcSize(size);
  return size;
}

void ScrollDecorator::UpdateScrollBars() {
  const RECT r = GetRect();
  clientRect_ = {0, 0, r.right - r.left, r.bottom - r.top};
  VisualSize content{};
  // A negative mode trusts the stored natural size; the client mode makes content equal to the
  // client area, so nothing overflows.
  if (sizeMode_ < 0 && child_) {
    content = child_->GetCalcSize();
  } else if (sizeMode_ == kSizeModeClient) {
    content = {clientRect_.right, clientRect_.bottom};
  } else if (child_) {
    // What the child's children cover; a child without any (a plug-in's editor) covers itself.
    POINT extent = child_->ChildrenExtent();
    if (extent.x <= 0 && extent.y <= 0)
      extent = {child_->GetRect().right, child_->GetRect().bottom};
    content = {extent.x, extent.y};
  }
  constexpr std::int32_t bar = platform::kScrollBarThickness;
  // A bar wherever the content does not fit, counting the room the other bar takes: content
  // only a bar's thickness too large would otherwise stay out of reach.
  bool horizontal = content.cx > clientRect_.right;
  bool vertical = content.cy > clientRect_.bottom;
  // If bars were 16 thick, content of 110 x 90 in a 100 x 100 client would need a horizontal bar,
  // and 90 > 84 would then require the vertical one too. The tests use the full client area, so
  // the bars are subtracted afterwards.
  vertical = vertical || (horizontal && content.cy > clientRect_.bottom - bar);
  horizontal = horizontal || (vertical && content.cx > clientRect_.right - bar);
  // Never strand the content away from its origin.
  horizontal = horizontal || scroll_.x != 0;
  vertical = vertical || scroll_.y != 0;
  if (horizontal) clientRect_.bottom -= bar;
  if (vertical) clientRect_.right -= bar;
  // Both arrays are indexed by the ScrollBar value in the loop below, horizontal first.
  const std::int32_t overflows[] = {std::max(content.cx - clientRect_.right, 0),
                                    std::max(content.cy - clientRect_.bottom, 0)};
  const bool shown[] = {horizontal, vertical};
  for (ScrollBar b : kBars) {
    const auto i = static_cast<int>(b);
    platform::ScrollBarState& state = Bar(b);
    state.shown = shown[i];
    state.min = 0;
    // max minus page is the overflow itself: an overflow of 200 gives a max of 250 and a page of
    // 50. Below 4 the page is 0.
    state.max = overflows[i] + overflows[i] / 4;
    state.page = overflows[i] / 4;
    Publish(b);
  }
  // Lifts a negative position to 0 and publishes the bars again with their pos, even when the
  // position is unchanged. A position beyond a shrunken overflow is kept, and its bar stays shown
  // for scrolling back.
  SetScrollPosition(std::max(scroll_.x, 0), std::max(scroll_.y, 0));
}

void ScrollDecorator::Publish(ScrollBar bar) {
  if (platform::Window* window = Wnd()) window->SetScrollBar(bar, Bar(bar));
}

// Does not clamp: ScrollBy and the wheel do that first. scroll_ and both pos values must stay
// equal, because Clamp reads pos while MoveAxis adds to scroll_.
void ScrollDecorator::SetScrollPosition(std::int32_t x, std::int32_t y) {
  const POINT old = scroll_;
  scroll_ = {x, y};
  Bar(ScrollBar::horizontal).pos = x;
  Bar(ScrollBar::vertical).pos = y;
  for (ScrollBar b : kBars) Publish(b);
  platform::Window* window = Wnd();
  // The position and bars are already stored here, so a call before the window exists still takes
  // effect once it is shown.
  if (!child_ || old == scroll_ || !window) return;
  // Content moves against the position: going from y = 0 to y = 30 shifts it by -30, which is up.
  window->ScrollContents(old.x - x, old.y - y);
  // Windows of the content (a hosted plug-in's editor) move with what they show.
  child_->OffsetWindows(old.x - x, old.y - y);
  if (autoScrollPending_) window->UpdateNow();
  child_->OnNotify(nullptr, visual_code::kScrollPositionChanged, 0);
}

std::int32_t ScrollDecorator::Clamp(ScrollBar bar, std::int32_t delta) const {
  const platform::ScrollBarState& state = Bar(bar);
  const std::int32_t p = state.pos;
  // With pos 30 and a limit of 200, a delta of -50 becomes -30 and a delta of 500 becomes 170.
  return std::max(-p, std::min(delta, state.Limit() - p));
}

void ScrollDecorator::MoveAxis(ScrollBar bar, std::int32_t delta) {
  if (delta == 0) return;
  if (bar == ScrollBar::horizontal)
    SetScrollPosition(scroll_.x + delta, scroll_.y);
  else
    SetScrollPosition(scroll_.x, scroll_.y + delta);
}

void ScrollDecorator::ScrollBy(ScrollBar bar, ScrollCode code, std::int32_t position) {
  const platform::ScrollBarState& state = Bar(bar);
  if (!state.shown) return;
  const std::int32_t limit = state.Limit();
  std::int32_t delta = 0;
  switch (code) {
    case ScrollCode::lineUp:
      delta = -kLineStep;
      break;
    case ScrollCode::lineDown:
      delta = kLineStep;
      break;
    case ScrollCode::pageUp:
      // A page is the distance between the bar's limit and its max, taken negative to go up.
      delta = limit - state.max;
      break;
    case ScrollCode::pageDown:
      delta = state.max - limit;
      break;
    case ScrollCode::thumbTrack:
      // The thumb reports an absolute position; as a delta it passes through the same clamp as the
      // other codes.
      delta = position - state.pos;
      break;
    default:
      break;  // the final thumb position changes nothing
  }
  MoveAxis(bar, Clamp(bar, delta));
}

void ScrollDecorator::WmMouseWheel(ScrollBar axis, std::int32_t delta) {
  if (!Bar(axis).shown) return;
  // The wheel's amount is a signed 16-bit value; turning it away from the user scrolls up.
  const std::int32_t amount = static_cast<std::int16_t>(delta);
  // A low word of 65416 reads as -120, so the vertical position grows by 120. The horizontal axis
  // keeps the sign.
  MoveAxis(axis, Clamp(axis, axis == ScrollBar::vertical ? -amount : amount));
}

void ScrollDecorator::WmScroll(ScrollBar bar, ScrollCode code, std::int32_t position) {
  ScrollBy(bar, code, position);
}

void ScrollDecorator::WmPaint(platform::DC& dc) {
  // The subtree paints in content coordinates: with scroll_.y at 30, content row 30 lands on
  // window row 0.
  const POINT old = dc.OffsetViewportOrg(-scroll_.x, -scroll_.y);
  if (FillOption())
    PaintTiledWithBackground(dc);
  else
    PaintTiled(dc);
  dc.SetViewportOrg(old);
}

void ScrollDecorator::WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  // Recorded on a press too, so a timer tick before the first move tests the current point.
  lastMouse_ = {x, y};
  // From the object under the point itself: controls that take presses say so.
  CVisualOb* target = FindObjectAt(x, y);
  while (target && !target->IsMouseTarget()) target = target->GetParent();
  if (!target) return;
  const POINT p = ToTarget(target, x, y);
  target->OnLButtonDown(flags, p.x, p.y);
}

void ScrollDecorator::WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  // Stopped before the release is handed on, so no timer outlives the drag.
  StopAutoScroll();
  OnLButtonUpMsg(flags, x, y);
}

void ScrollDecorator::WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  lastMouse_ = {x, y};
  OnMouseMoveMsg(flags, x, y);
}

void ScrollDecorator::WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {
  if (character == kSpace) return;
  CVisualOb* owner = Panel().focusOwner;
  if (owner && owner != this) owner->OnChar(character, repeat, flags);
}

// With an extent of 200, values below 10 are the start, above 190 the end, and 10 to 190 neither.
// Points outside the window count as well, and the start wins where the margins overlap.
ScrollDecorator::Edge ScrollDecorator::EdgeOf(std::int32_t v, std::int32_t extent) const {
  if (v < kAutoScrollMargin) return Edge::start;
  if (v > extent - kAutoScrollMargin) return Edge::end;
  return Edge::none;
}

void ScrollDecorator::WmTimer(std::uint32_t) {
  autoHorizontal_ = EdgeOf(lastMouse_.x, clientRect_.right - clientRect_.left);
  autoVertical_ = EdgeOf(lastMouse_.y, clientRect_.bottom - clientRect_.top);
  if (autoHorizontal_ == Edge::none && autoVertical_ == Edge::none) return;
  // Set before the move is replayed, because AutoScrollStep answers (0, 0) without it. Replaying
  // the last point lets a drag go on while the mouse rests.
  autoScrollPending_ = true;
  OnMouseMoveMsg(0, lastMouse_.x, lastMouse_.y);
}

platform::POINT ScrollDecorator::AutoScrollStep(POINT) {
  if (!autoScrollPending_) return {};
  const POINT before = scroll_;
  auto step = [this](ScrollBar bar, Edge edge) {
    if (edge != Edge::none)
      ScrollBy(bar, edge == Edge::start ? ScrollCode::lineUp : ScrollCode::lineDown, 0);
  };
  step(ScrollBar::vertical, autoVertical_);
  step(ScrollBar::horizontal, autoHorizontal_);
  // Cleared after both axes have moved, since SetScrollPosition reads it to update the window at
  // once.
  autoScrollPending_ = false;
  // The real movement, which may be less than a line: from 195 with a limit of 200, a step down
  // answers -5.
  return {before.x - scroll_.x, before.y - scroll_.y};
}

void ScrollDecorator::StartAutoScroll() {
  platform::Window* window = Wnd();
  if (!window) return;
  window->SetTimer(kAutoScrollTimer, kAutoScrollPeriodMs);
  timerId_ = kAutoScrollTimer;
}

void ScrollDecorator::StopAutoScroll() {
  if (timerId_ == 0) return;
  // The window may be gone already; the id is cleared either way, so a later call does nothing.
  if (platform::Window* window = Wnd()) window->KillTimer(timerId_);
  timerId_ = 0;
}

}  // namespace quillon
