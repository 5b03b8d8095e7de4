#pragma once
// A window object that shows one child (a panel view) in a child window with scroll bars. The
// bars appear when the content overflows (range overflow + overflow / 4, page overflow / 4);
// the bars, the wheel (a notch scrolls 120 pixels) and auto-scroll steps move the content within
// [0, limit of the bar]; mouse input is handed on in content coordinates. Every change of the
// position tells the child (code 13), which reads the position from GetScrollOffset of its
// parent: one 32-bit argument cannot carry two positions of this range. GUI thread only.

#include <cstdint>
#include <memory>

#include "panel/window/CWndOb.h"

namespace quillon {

namespace visual_code {
inline constexpr std::int32_t kScrollPositionChanged = 13;
}  // namespace visual_code

class ScrollDecorator : public CWndOb {
 public:
  // The size modes: the content is the child's natural size (below 0), the client area (1), or
  // the extent of the child's children (others); in mode 3 the decorator's natural size follows
  // the child's, within the room CalcSize is offered (up to kLargestContent when unbounded), and
  // its window keeps inside the top view, showing bars for the rest.
  static constexpr std::int32_t kSizeModeClient = 1;
  static constexpr std::int32_t kSizeModeDefault = 2;
  static constexpr std::int32_t kSizeModeFollowChild = 3;
  static constexpr std::int32_t kLargestContent = 100000;
  static constexpr std::int32_t kLineStep = 10;
  static constexpr std::int32_t kAutoScrollMargin = 10;
  static constexpr std::uint32_t kAutoScrollTimer = 1;
  static constexpr std::uint32_t kAutoScrollPeriodMs = 30;

  // Flags 0x910: fills its group cell, owned.
  explicit ScrollDecorator(CDocOb* model = nullptr);
  // Deletes its owned child.
  ~ScrollDecorator() override;

  void SetSizeMode(std::int32_t mode) { sizeMode_ = mode; }
  // Directions of an auto-scroll step per axis.
  enum class Edge : std::int8_t { none = -1, start = 0, end = 1 };

  POINT GetScrollOffset() override { return scroll_; }
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(child_);
  }
  // Creates the window in the owning window object's, shows the subtree, sets the bars.
  void Show() override;
  // Stops the auto-scroll timer; the window goes.
  void Hide() override;
  // The child at its natural size at (0, 0), the window, the bars.
  void SetRect(const RECT& rect) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  // After a timer tick found the last point near an edge: one line toward it per axis; answers
  // the position before minus the position after ((0, 0) when nothing is pending).
  POINT AutoScrollStep(POINT point) override;

  void SetScrollPosition(std::int32_t x, std::int32_t y);
  // Ignored for a hidden bar; the move is clamped to [0, limit].
  void ScrollBy(platform::ScrollBar bar, platform::ScrollCode code, std::int32_t position);
  void UpdateScrollBars();
  void StartAutoScroll();
  void StopAutoScroll();
  RECT ClientArea() const { return clientRect_; }
  platform::ScrollBarState BarState(platform::ScrollBar bar) const { return Bar(bar); }

  void WmPaint(platform::DC& dc) override;
  void WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmTimer(std::uint32_t id) override;
  void WmScroll(platform::ScrollBar bar, platform::ScrollCode code, std::int32_t position) override;
  void WmMouseWheel(platform::ScrollBar axis, std::int32_t delta) override;
  // The space character never reaches the focused object (it would press a focused button
  // while the user scrolls); nor does any character without a focus owner.
  void WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override;
  void WmKillFocus() override { CancelCapture(); }

 private:
  // In mode 3 the rect cut back to what the top view shows of it (bars show the rest).
  RECT WithinTopView(const RECT& rect);
  platform::ScrollBarState& Bar(platform::ScrollBar bar) { return bars_[static_cast<int>(bar)]; }
  const platform::ScrollBarState& Bar(platform::ScrollBar bar) const {
    return bars_[static_cast<int>(bar)];
  }
  // The bar's state to the window, when there is one.
  void Publish(platform::ScrollBar bar);
  // The delta clamped so that the position stays within [0, limit of the bar].
  std::int32_t Clamp(platform::ScrollBar bar, std::int32_t delta) const;
  // Moves one axis by an already clamped delta.
  void MoveAxis(platform::ScrollBar bar, std::int32_t delta);
  Edge EdgeOf(std::int32_t v, std::int32_t extent) const;

  CVisualOb* child_ = nullptr;
  std::int32_t sizeMode_ = kSizeModeDefault;
  RECT clientRect_{};
  std::uint32_t timerId_ = 0;
  bool autoScrollPending_ = false;
  POINT lastMouse_{};
  POINT scroll_{};
  // Indexed by platform::ScrollBar; kept here too, so the decorator works before its window.
  platform::ScrollBarState bars_[2];
  Edge autoHorizontal_ = Edge::none;
  Edge autoVertical_ = Edge::none;
};

}  // namespace quillon
