/*
 * A window without a screen: it paints into its own pixel surface and keeps its place in a tree of
 * parents and children, front child first. Invalidate gathers one dirty rectangle, and Pump has
 * the handler paint it, then does the same for the children. Timers, scroll bars and popup menus
 * are only stored; a timer reaches the handler when FireTimer is called, not by time passing.
 */
#include "platform/gui/HeadlessWindow.h"

#include <algorithm>
#include <atomic>

#include "platform/gfx/Rects.h"

namespace quillon::platform {

namespace {

std::uintptr_t NextSerial() {
  static std::atomic<std::uintptr_t> last{0x100000};
  // Atomic, so windows made on different threads still get different serials.
  return ++last;
}

}  // namespace

HeadlessWindow::HeadlessWindow(HeadlessWindow* parent, const RECT& rect, WindowHandler& handler)
    : Window(handler),
      parent_(parent),
      serial_(NextSerial()),
      rect_(rect),
      pixels_(rect.right - rect.left, rect.bottom - rect.top) {
  // A new window goes in front of its siblings, where Raise also puts one.
  if (parent_) parent_->children_.insert(parent_->children_.begin(), this);
  InvalidateAll(true);
}

HeadlessWindow::~HeadlessWindow() {
  // Children are not owned. Clearing their link keeps their own destructors and ScreenOrigin from
  // using a parent that is gone.
  for (HeadlessWindow* child : children_) child->parent_ = nullptr;
  if (parent_) std::erase(parent_->children_, this);
}

void HeadlessWindow::SetRect(const RECT& inParent) {
  const bool resized = inParent.right - inParent.left != pixels_.Width() ||
                       inParent.bottom - inParent.top != pixels_.Height();
  rect_ = inParent;
  // A mere move keeps the pixels and whatever was already invalid; a new size starts a blank
  // surface that must be painted whole.
  if (!resized) return;
  pixels_ = Surface(rect_.right - rect_.left, rect_.bottom - rect_.top);
  InvalidateAll(true);
}

void HeadlessWindow::MoveBy(std::int32_t dx, std::int32_t dy) { rect_ = OffsetRect(rect_, dx, dy); }

void HeadlessWindow::Raise() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_->children_.insert(parent_->children_.begin(), this);
}

void HeadlessWindow::Lower() {
  if (!parent_) return;
  std::erase(parent_->children_, this);
  parent_->children_.push_back(this);
}

RECT HeadlessWindow::ClientRect() const { return RectAtOrigin(rect_); }

POINT HeadlessWindow::ScreenOrigin() const {
  // Offsets add up to the root: a child at (10, 5) in a root at (100, 50) has its origin at (110,
  // 55).
  const POINT base = parent_ ? parent_->ScreenOrigin() : POINT{};
  return {base.x + rect_.left, base.y + rect_.top};
}

void HeadlessWindow::Invalidate(const RECT& client, bool erase) {
  const RECT r = IntersectRect(client, ClientRect());
  if (IsRectEmpty(r)) return;
  invalid_ = UnionRect(invalid_, r);
  erase_ = erase_ || erase;
}

void HeadlessWindow::UpdateNow() {
  if (IsRectEmpty(invalid_)) return;
  DC dc(pixels_);
  dc.SetDeviceClip(invalid_);
  // Cleared before the handler runs, so anything it invalidates while painting stays pending for
  // the next update.
  invalid_ = {};
  erase_ = false;
  Handler().WmPaint(dc);
}

void HeadlessWindow::ScrollContents(std::int32_t dx, std::int32_t dy) {
  // Source and target overlap, so the blit reads from a copy.
  Surface before = pixels_;
  DC to(pixels_);
  DC from(before);
  to.Blit(dx, dy, before.Width(), before.Height(), from, 0, 0);
  const RECT client = ClientRect();
  // The uncovered strips: a column on the side the contents left, a row likewise.
  if (dx > 0) Invalidate({0, 0, dx, client.bottom}, false);
  // In a client 100 wide, dx = -10 uncovers the columns from 90 to 100.
  if (dx < 0) Invalidate({client.right + dx, 0, client.right, client.bottom}, false);
  if (dy > 0) Invalidate({0, 0, client.right, dy}, false);
  if (dy < 0) Invalidate({0, client.bottom + dy, client.right, client.bottom}, false);
}

void HeadlessWindow::Pump() {
  // The parent paints first, and its handler may change the children walked next.
  UpdateNow();
  // A paint may create or destroy children: walk a copy.
  const std::vector<HeadlessWindow*> children = children_;
  for (HeadlessWindow* child : children)
    if (std::find(children_.begin(), children_.end(), child) != children_.end()) child->Pump();
}

void HeadlessWindow::SetTimer(std::uint32_t id, std::uint32_t periodMs) { timers_[id] = periodMs; }
void HeadlessWindow::KillTimer(std::uint32_t id) { timers_.erase(id); }

std::uint32_t HeadlessWindow::TimerPeriod(std::uint32_t id) const {
  const auto it = timers_.find(id);
  // 0 stands for a timer that is not set.
  return it == timers_.end() ? 0 : it->second;
}

bool HeadlessWindow::FireTimer(std::uint32_t id) {
  // A timer that was killed or never set does not reach the handler.
  if (!timers_.contains(id)) return false;
  Handler().WmTimer(id);
  return true;
}

ScrollBarState HeadlessWindow::GetScrollBar(ScrollBar bar) const {
  return bars_[static_cast<int>(bar)];
}

void HeadlessWindow::SetScrollBar(ScrollBar bar, const ScrollBarState& state) {
  bars_[static_cast<int>(bar)] = state;
}

void HeadlessWindow::TrackPopup(std::shared_ptr<const Menu> menu, POINT screen) {
  menu_ = std::move(menu);
  menuPoint_ = screen;
}

}  // namespace quillon::platform
