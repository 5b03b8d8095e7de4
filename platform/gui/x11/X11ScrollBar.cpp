/*
 * Converts a scroll state into pixels along one axis, and presses and drags back into scroll codes
 * for the owner's handler. Update has to come first, as it creates the window and sets the state
 * and rectangle from which the geometry is worked out anew on each use. Nothing here changes the
 * position itself: a report goes to the handler, and the thumb moves only when a later Update
 * brings a new state.
 */
#include "platform/gui/x11/X11ScrollBar.h"

#include <algorithm>

#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

// The square between the two bars: the buttons' face, and deaf to input.
class X11ScrollBar::Corner final : public WindowHandler {
 public:
  Corner(X11Window& owner, const RECT& rect)
      : window_(owner.Connection(), owner.Id(), rect, *this, X11Window::Kind::part) {}
  void WmPaint(DC& dc) override { dc.FillRect(window_.ClientRect(), kButton); }
  X11Window& CornerWindow() { return window_; }

 private:
  X11Window window_;
};

// Keeps a reference to the owner, which must outlive the bar. There is no window before the first
// Update, so BarWindow must not be called earlier.
X11ScrollBar::X11ScrollBar(X11Window& owner, ScrollBar which)
    : owner_(owner), which_(which), vertical_(which == ScrollBar::vertical) {}

X11ScrollBar::~X11ScrollBar() {
  corner_.reset();
  window_.reset();
}

void X11ScrollBar::Update(const ScrollBarState& state, const RECT& client, bool otherShown) {
  state_ = state;
  const std::int32_t t = kScrollBarThickness;
  // With both bars shown, each stops one thickness short of the far corner, leaving that square to
  // the corner window.
  const RECT r =
      vertical_ ? RECT{client.right - t, 0, client.right, client.bottom - (otherShown ? t : 0)}
                : RECT{0, client.bottom - t, client.right - (otherShown ? t : 0), client.bottom};
  if (!window_) {
    rect_ = r;
    window_ = std::make_unique<X11Window>(owner_.Connection(), owner_.Id(), rect_, *this,
                                          X11Window::Kind::part);
  } else if (r != rect_) {
    rect_ = r;
    window_->SetRect(rect_);
  }
  // Above any window of the content made after it.
  window_->Raise();
  // Needed even when the rectangle is unchanged, because a new range, page or position moves or
  // resizes the thumb.
  window_->InvalidateAll(false);
  // Only the vertical bar makes the corner, so two visible bars do not create it twice.
  if (vertical_) PlaceCorner(client, otherShown);
}

void X11ScrollBar::PlaceCorner(const RECT& client, bool otherShown) {
  if (!otherShown) {
    corner_.reset();
    return;
  }
  const std::int32_t t = kScrollBarThickness;
  const RECT r{client.right - t, client.bottom - t, client.right, client.bottom};
  if (!corner_) {
    cornerRect_ = r;
    corner_ = std::make_unique<Corner>(owner_, cornerRect_);
  } else if (r != cornerRect_) {
    cornerRect_ = r;
    corner_->CornerWindow().SetRect(cornerRect_);
  }
  corner_->CornerWindow().Raise();
}

std::int32_t X11ScrollBar::Length() const {
  return vertical_ ? rect_.bottom - rect_.top : rect_.right - rect_.left;
}

// On a bar too short for two full buttons each takes half, so they never overlap: a length of 9
// gives 4 and 4 with a track of 1.
std::int32_t X11ScrollBar::Arrow() const { return std::min(kScrollBarThickness, Length() / 2); }

std::int32_t X11ScrollBar::ThumbLength() const {
  const std::int32_t track = Track();
  // Zero stands for no thumb, either for want of track or because the limit leaves nowhere to
  // scroll; ThumbRect and the press handling depend on it.
  if (track <= 0 || state_.Limit() <= state_.min) return 0;
  // Widened first, since the count of positions in a full 32-bit range does not fit in 32 bits.
  // With a track of 200, a range of 0 to 99 and a page of 20, the thumb is 200 * 20 / 100 = 40; a
  // page of 1 would give 2 and is raised to kMinThumb.
  const std::int64_t range = static_cast<std::int64_t>(state_.max) - state_.min + 1;
  const std::int64_t share = state_.page > 0
                                 ? track * static_cast<std::int64_t>(state_.page) / range
                                 : kScrollBarThickness;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(share, std::min(kMinThumb, track), track));
}

std::int32_t X11ScrollBar::ThumbStart() const {
  // The pixels the thumb can travel, spread over the positions from min to the limit. With 160
  // free and a span of 80, a position 40 above min lies (160 * 40 + 40) / 80 = 80 pixels past the
  // arrow.
  const std::int32_t free = Track() - ThumbLength();
  const std::int64_t span = static_cast<std::int64_t>(state_.Limit()) - state_.min;
  if (span <= 0 || free <= 0) return Arrow();
  const std::int64_t pos = std::clamp<std::int64_t>(state_.pos - state_.min, 0, span);
  // To the nearest pixel, so that a dragged thumb stays where the pointer left it.
  return Arrow() + static_cast<std::int32_t>((free * pos + span / 2) / span);
}

std::int32_t X11ScrollBar::PositionAt(std::int32_t start) const {
  const std::int32_t free = Track() - ThumbLength();
  const std::int64_t span = static_cast<std::int64_t>(state_.Limit()) - state_.min;
  if (free <= 0 || span <= 0) return state_.min;
  // Clamping lets the pointer leave the bar during a drag: beyond either end it gives min or the
  // limit. This is the inverse of ThumbStart: with 160 free and a span of 80, 80 pixels along
  // gives 40 and 81 gives 41.
  const std::int64_t along = std::clamp(start - Arrow(), 0, free);
  // To the nearest position.
  return state_.min + static_cast<std::int32_t>((along * span + free / 2) / free);
}

RECT X11ScrollBar::Across(std::int32_t from, std::int32_t to) const {
  const std::int32_t t = kScrollBarThickness;
  return vertical_ ? RECT{0, from, t, to} : RECT{from, 0, to, t};
}

RECT X11ScrollBar::ThumbRect() const {
  const std::int32_t length = ThumbLength();
  if (length == 0) return {};
  return Across(ThumbStart(), ThumbStart() + length);
}

void X11ScrollBar::WmPaint(DC& dc) {
  const std::int32_t a = Arrow();
  dc.FillRect({0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top}, kTrack);
  dc.FillRect(Across(0, a), kButton);
  dc.FillRect(Across(Length() - a, Length()), kButton);
  // Each arrow a small triangle pointing out of the bar, rows of growing width.
  const std::int32_t mid = kScrollBarThickness / 2;
  for (std::int32_t i = 0; i < 4; ++i) {
    // Row i is 2i + 1 pixels wide, so the tip is the outermost row. With an arrow length of 16,
    // the first triangle covers 6 to 9 and the second mirrors it from Length() - 7 inwards.
    const std::int32_t low = a / 2 - 2 + i, high = Length() - a / 2 + 1 - i;
    if (vertical_) {
      dc.FillRect({mid - i, low, mid + i + 1, low + 1}, kArrow);
      dc.FillRect({mid - i, high, mid + i + 1, high + 1}, kArrow);
    } else {
      dc.FillRect({low, mid - i, low + 1, mid + i + 1}, kArrow);
      dc.FillRect({high, mid - i, high + 1, mid + i + 1}, kArrow);
    }
  }
  // Drawn two pixels narrower on each side across the bar, while presses are matched along the
  // axis only and so count over the full thickness.
  const RECT thumb = ThumbRect();
  if (!IsRectEmpty(thumb))
    dc.FillRect(InflateRect(thumb, vertical_ ? -2 : 0, vertical_ ? 0 : -2), kThumb);
}

void X11ScrollBar::Report(ScrollCode code, std::int32_t position) {
  owner_.Handler().WmScroll(which_, code, position);
}

void X11ScrollBar::WmLButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) {
  const std::int32_t at = Along(x, y);
  const RECT thumb = ThumbRect();
  const std::int32_t start = ThumbStart();
  // The arrows are tested before the thumb, so they still report when there is no thumb. Line and
  // page codes carry the current position; the step is left to the handler.
  if (at < Arrow()) {
    Report(ScrollCode::lineUp, state_.pos);
  } else if (at >= Length() - Arrow()) {
    Report(ScrollCode::lineDown, state_.pos);
  } else if (IsRectEmpty(thumb)) {
    return;
  } else if (at < start) {
    Report(ScrollCode::pageUp, state_.pos);
  } else if (at >= start + ThumbLength()) {
    Report(ScrollCode::pageDown, state_.pos);
  } else {
    dragging_ = true;
    // Remembers where inside the thumb it was caught, so it does not jump to the pointer. A thumb
    // starting at 96 and pressed at 100 gives 4; moving to 110 then asks for the position of a
    // thumb starting at 106.
    grab_ = at - start;
    // A press released without movement thus reports the unchanged position.
    dragPosition_ = state_.pos;
  }
}

void X11ScrollBar::WmMouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  if (!dragging_) return;
  const std::int32_t position = PositionAt(Along(x, y) - grab_);
  // Several pixels can map to one position; only a change is reported.
  if (position == dragPosition_) return;
  dragPosition_ = position;
  Report(ScrollCode::thumbTrack, position);
}

void X11ScrollBar::WmMouseWheel(ScrollBar axis, std::int32_t delta) {
  if (axis == which_) return owner_.Handler().WmMouseWheel(axis, delta);
  // The other wheel: turned away from the user (or to the left) scrolls toward the bar's start,
  // which the two axes give with opposite signs.
  owner_.Handler().WmMouseWheel(which_, -delta);
}

void X11ScrollBar::WmLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  if (dragging_) {
    dragging_ = false;
    Report(ScrollCode::thumbPosition, dragPosition_);
  }
  // Read after the report above, so if the handler answered that with an Update, this carries the
  // new position.
  Report(ScrollCode::endScroll, state_.pos);
}

}  // namespace quillon::platform
