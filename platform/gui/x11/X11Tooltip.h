#pragma once
// A tooltip in a window of our own: an override-redirect window on the screen below the pointer
// (moved to stay on the screen), the tip's text on a pale yellow face in a thin frame, broken
// into lines at its line feeds and between words where a line would pass the tip's largest width
// (none when 0 or less). The window that owns the tip decides when it comes and goes. GUI thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Window.h"

namespace quillon::platform {

class X11Connection;
class Font;

class X11Tooltip final : public WindowHandler {
 public:
  static constexpr std::int32_t kPadding = 3;
  static constexpr std::uint32_t kFace = 0xFFFFE1, kFrame = 0x767676, kText = 0x000000;

  // The tip's top-left corner on the screen.
  X11Tooltip(std::shared_ptr<X11Connection> connection, const std::u16string& text, POINT screen,
             std::int32_t maxWidth);
  ~X11Tooltip() override;

  const std::vector<std::u16string>& Lines() const { return lines_; }
  Window& TipWindow() { return *window_; }
  void WmPaint(DC& dc) override;

 private:
  std::shared_ptr<Font> font_;
  std::vector<std::u16string> lines_;
  std::int32_t lineHeight_ = 0;
  std::unique_ptr<Window> window_;
};

// The text as lines no wider than maxWidth in the DC's font (a word wider than that stands alone).
std::vector<std::u16string> BreakIntoLines(const DC& measure, const std::u16string& text,
                                           std::int32_t maxWidth);

}  // namespace quillon::platform
