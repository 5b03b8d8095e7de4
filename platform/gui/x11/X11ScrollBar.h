#pragma once
// One of a window's own scroll bars, drawn by us in a child window along the owner's right edge
// (vertical) or bottom edge (horizontal). When both show, the square between them is a window of
// the vertical bar's, painted in the buttons' face, so neither the content nor a window of the
// content shows there. A bar has an arrow button at each end, a track and a thumb whose length is
// the page's share of the range (at least kMinThumb) and whose place is the position's share of
// the limit. It reports to the owner's handler as the system's bars do: an arrow gives lineUp /
// lineDown, the track before or after the thumb pageUp / pageDown, dragging the thumb thumbTrack
// with the position it points at, its release thumbPosition; every release ends with endScroll.
// The wheel over a bar scrolls along it: the owner's handler gets the notch on the bar's axis (a
// vertical wheel over the horizontal bar turned away from the user scrolls toward its start).
// GUI thread.

#include <cstdint>
#include <memory>

#include "platform/gui/Window.h"

namespace quillon::platform {

class X11Window;

class X11ScrollBar final : public WindowHandler {
 public:
  static constexpr std::int32_t kMinThumb = 8;
  static constexpr std::uint32_t kTrack = 0xE8E8E8, kButton = 0xD6D6D6, kThumb = 0xA6A6A6,
                                 kArrow = 0x606060;

  X11ScrollBar(X11Window& owner, ScrollBar which);
  ~X11ScrollBar() override;

  // Takes the state and places the bar for the owner's client size.
  void Update(const ScrollBarState& state, const RECT& ownerClient, bool otherShown);
  // In the bar's window; empty when there is nothing to scroll.
  RECT ThumbRect() const;
  // In the owner's window.
  RECT BarRect() const { return rect_; }
  X11Window& BarWindow() { return *window_; }

  // In the owner's window; empty while the other bar is hidden.
  RECT CornerRect() const { return corner_ ? cornerRect_ : RECT{}; }

  void WmPaint(DC& dc) override;
  void WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmMouseWheel(ScrollBar axis, std::int32_t delta) override;

 private:
  class Corner;
  // The vertical bar's square beside the horizontal one, while both show.
  void PlaceCorner(const RECT& ownerClient, bool otherShown);
  // Along the bar's axis.
  std::int32_t Along(std::int32_t x, std::int32_t y) const { return vertical_ ? y : x; }
  std::int32_t Length() const;
  std::int32_t Arrow() const;
  std::int32_t Track() const { return Length() - 2 * Arrow(); }
  std::int32_t ThumbLength() const;
  std::int32_t ThumbStart() const;
  // The position whose thumb starts at `start`.
  std::int32_t PositionAt(std::int32_t start) const;
  void Report(ScrollCode code, std::int32_t position);
  RECT Across(std::int32_t from, std::int32_t to) const;

  X11Window& owner_;
  ScrollBar which_;
  bool vertical_;
  ScrollBarState state_;
  RECT rect_{};
  std::unique_ptr<X11Window> window_;
  RECT cornerRect_{};
  std::unique_ptr<Corner> corner_;
  bool dragging_ = false;
  std::int32_t grab_ = 0;
  std::int32_t dragPosition_ = 0;
};

}  // namespace quillon::platform
