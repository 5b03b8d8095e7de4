/*
 * Turns mouse and key input on a vertical channel into a clamped position and scroll
 * notifications. YOf and PositionAt map between positions and pixels, and painting, hit testing
 * and dragging all rest on them. User input goes through ScrollBy, which moves the thumb before it
 * reports, while flags set at a press tell the matching release whether a gesture is left to end.
 */
#include "platform/gui/controls/TrackBar.h"

#include <algorithm>

#include "platform/gfx/Rects.h"

namespace quillon::platform::controls {

namespace {
constexpr std::int32_t kThumbLength = 10;  // along the channel
constexpr std::int32_t kThumbWidth = 18;
constexpr std::int32_t kInset = 4;
constexpr std::int32_t kTickLength = 3;
}  // namespace

void TrackBar::SetRange(std::int32_t low, std::int32_t high) {
  min_ = low;
  // A high below low collapses the range to low alone, which keeps the bounds ordered as
  // std::clamp requires.
  max_ = std::max(low, high);
  pos_ = std::clamp(pos_, min_, max_);
  Redraw();
}

void TrackBar::SetTicFreq(std::int32_t frequency) {
  // At least 1, or the tick loop in Paint would not advance.
  ticFreq_ = std::max(frequency, 1);
  Redraw();
}

void TrackBar::SetPos(std::int32_t position) {
  const std::int32_t p = std::clamp(position, min_, max_);
  if (p == pos_) return;
  pos_ = p;
  Redraw();
}

std::int32_t TrackBar::ChannelTop() const { return Client().top + kInset + kThumbLength / 2; }
std::int32_t TrackBar::ChannelBottom() const {
  // In a client too short for the thumb the channel shrinks to zero length instead of turning
  // over; PositionAt then answers min_.
  return std::max(Client().bottom - kInset - kThumbLength / 2, ChannelTop());
}

std::int32_t TrackBar::YOf(std::int32_t position) const {
  const std::int32_t span = max_ - min_;
  if (span == 0) return ChannelTop();
  const std::int64_t length = ChannelBottom() - ChannelTop();
  // Rounded to the nearest pixel, in 64 bits so that the product fits: in a range of 0 to 10 over
  // 55 pixels, position 3 lies (165 + 5) / 10 = 17 below the top.
  return ChannelTop() +
         static_cast<std::int32_t>(
             (static_cast<std::int64_t>(position - min_) * length + span / 2) / span);
}

std::int32_t TrackBar::PositionAt(std::int32_t y) const {
  const std::int64_t length = ChannelBottom() - ChannelTop();
  if (length <= 0) return min_;
  const std::int64_t offset = std::clamp<std::int64_t>(y - ChannelTop(), 0, length);
  // The inverse of YOf, rounded likewise: 17 pixels down those 55 gives (170 + 27) / 55 = 3 again.
  return min_ + static_cast<std::int32_t>((offset * (max_ - min_) + length / 2) / length);
}

RECT TrackBar::ThumbRect() const {
  const std::int32_t y = YOf(pos_);
  const std::int32_t left = Client().left + kInset;
  return {left, y - kThumbLength / 2, left + kThumbWidth, y + kThumbLength / 2};
}

std::int32_t TrackBar::PageSize() const { return std::max((max_ - min_) / 5, 1); }

void TrackBar::Paint(DC& dc) {
  const RECT c = Client();
  dc.FillRect(c, kFaceColour);
  const std::int32_t mid = c.left + kInset + kThumbWidth / 2;
  dc.FillRect({mid - 2, ChannelTop(), mid + 2, ChannelBottom()}, kShadowColour);
  const std::int32_t tickX = c.left + kInset + kThumbWidth + 2;
  for (std::int32_t p = min_; p <= max_; p += ticFreq_) {
    const std::int32_t y = YOf(p);
    dc.FillRect({tickX, y, tickX + kTickLength, y + 1}, kTextColour);
    // Stops before the step could pass max_ and overflow: for 0 to 10 by 4, ticks fall at 0, 4 and
    // 8.
    if (max_ - p < ticFreq_) break;
  }
  const RECT thumb = ThumbRect();
  dc.FillRect(thumb, focused_ ? kHighlightColour : kFaceColour);
  FrameRect(dc, thumb, kBorderColour);
}

void TrackBar::Send(ScrollCode code, std::int32_t position) {
  if (onScroll) onScroll(code, position);
}

void TrackBar::ScrollBy(ScrollCode code, std::int32_t position) {
  SetPos(position);
  // Sends the clamped position, even when a step at the end of the range moved nothing.
  Send(code, pos_);
}

void TrackBar::LButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) {
  TakeFocus();
  Capture();
  const RECT thumb = ThumbRect();
  if (PtInRect(thumb, {x, y})) {
    dragging_ = true;
    // Keeps the grabbed point under the pointer, so a press off the centre doesn't make the thumb
    // jump.
    grabOffset_ = y - YOf(pos_);
    return;
  }
  paging_ = true;
  if (y < thumb.top)
    ScrollBy(ScrollCode::pageUp, pos_ - PageSize());
  else
    ScrollBy(ScrollCode::pageDown, pos_ + PageSize());
}

void TrackBar::MouseMove(std::uint32_t, std::int32_t, std::int32_t y) {
  if (!dragging_) return;
  const std::int32_t p = PositionAt(y - grabOffset_);
  if (p != pos_) ScrollBy(ScrollCode::thumbTrack, p);
}

void TrackBar::LButtonUp(std::uint32_t, std::int32_t, std::int32_t y) {
  if (!dragging_ && !paging_) return;
  Release();
  if (dragging_) {
    dragging_ = false;
    ScrollBy(ScrollCode::thumbPosition, PositionAt(y - grabOffset_));
  }
  paging_ = false;
  Send(ScrollCode::endScroll, pos_);
}

void TrackBar::KeyDown(std::uint32_t key) {
  keyScrolled_ = true;
  switch (key) {
    case vk::kUp:
    case vk::kLeft:
      ScrollBy(ScrollCode::lineUp, pos_ - 1);
      return;
    case vk::kDown:
    case vk::kRight:
      ScrollBy(ScrollCode::lineDown, pos_ + 1);
      return;
    case vk::kPrior:
      ScrollBy(ScrollCode::pageUp, pos_ - PageSize());
      return;
    case vk::kNext:
      ScrollBy(ScrollCode::pageDown, pos_ + PageSize());
      return;
    case vk::kHome:
      ScrollBy(ScrollCode::top, min_);
      return;
    case vk::kEnd:
      ScrollBy(ScrollCode::bottom, max_);
      return;
    default:
      keyScrolled_ = false;
      return;
  }
}

void TrackBar::KeyUp(std::uint32_t) {
  if (!keyScrolled_) return;
  keyScrolled_ = false;
  Send(ScrollCode::endScroll, pos_);
}

void TrackBar::KillFocus() {
  // A release that comes after this finds no gesture and sends nothing.
  dragging_ = paging_ = keyScrolled_ = false;
  ControlCore::KillFocus();
}

}  // namespace quillon::platform::controls
