#pragma once
// The vertical track bar: a channel with a thumb, the range's minimum at the top, ticks on the
// right every tick frequency. Dragging the thumb reports thumbTrack at each new position and
// thumbPosition at the release; a press above or below the thumb pages toward it; Up/Down step a
// line, Page Up/Down a page (a fifth of the range), Home/End go to the ends; each gesture ends
// with endScroll. onScroll hears only the user's scrolling (the notification the parent gets
// reflected); SetPos is silent. GUI thread only.

#include <functional>

#include "platform/gui/controls/ControlCore.h"

namespace quillon::platform::controls {

class TrackBar final : public ControlCore {
 public:
  std::function<void(ScrollCode code, std::int32_t position)> onScroll;

  void SetRange(std::int32_t low, std::int32_t high);
  std::int32_t RangeMin() const { return min_; }
  std::int32_t RangeMax() const { return max_; }
  void SetTicFreq(std::int32_t frequency);
  std::int32_t TicFreq() const { return ticFreq_; }
  // Kept within the range; no notification.
  void SetPos(std::int32_t position);
  std::int32_t GetPos() const { return pos_; }
  // The thumb in client coordinates, and the y its centre has at a position.
  RECT ThumbRect() const;
  std::int32_t YOf(std::int32_t position) const;

  void Paint(DC& dc) override;
  void LButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void LButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void MouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void KeyDown(std::uint32_t key) override;
  void KeyUp(std::uint32_t key) override;
  void KillFocus() override;

 private:
  std::int32_t PositionAt(std::int32_t y) const;
  std::int32_t PageSize() const;
  void ScrollBy(ScrollCode code, std::int32_t position);
  void Send(ScrollCode code, std::int32_t position);
  // The thumb centre's top and bottom limits.
  std::int32_t ChannelTop() const;
  std::int32_t ChannelBottom() const;

  std::int32_t min_ = 0;
  std::int32_t max_ = 100;
  std::int32_t pos_ = 0;
  std::int32_t ticFreq_ = 1;
  bool dragging_ = false;
  std::int32_t grabOffset_ = 0;  // press y minus the thumb centre
  bool paging_ = false;
  bool keyScrolled_ = false;
};

}  // namespace quillon::platform::controls
