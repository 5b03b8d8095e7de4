/*
 * Breaks a text into lines, sizes a popup window to them and paints them. All the layout happens
 * in the constructor, and painting reuses the stored lines and line height, so both must use the
 * same font. The connection is only passed on to the window, not kept here.
 */
#include "platform/gui/x11/X11Tooltip.h"

#include <X11/Xlib.h>

#include <algorithm>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

// Fills each line greedily, measuring the whole candidate line each time. If "red green" is wider
// than maxWidth, it becomes "red" and "green".
std::vector<std::u16string> BreakIntoLines(const DC& measure, const std::u16string& text,
                                           std::int32_t maxWidth) {
  std::vector<std::u16string> lines;
  std::size_t start = 0;
  // The equality lets an empty text, or one ending in a line feed, still give its last, empty
  // line: "a\n" yields "a" and "". The result therefore always has at least one line.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(u'\n', start), text.size());
    const std::u16string paragraph = text.substr(start, end - start);
    std::u16string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      const std::size_t space = std::min(paragraph.find(u' ', at), paragraph.size());
      const std::u16string word = paragraph.substr(at, space - at);
      const std::u16string longer = line.empty() ? word : line + u' ' + word;
      // A word on an empty line is taken unmeasured; otherwise an overlong first word would leave
      // an empty line before it.
      if (!line.empty() && maxWidth > 0 && measure.GetTextExtent(longer).x > maxWidth) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      // Two spaces in a row give an empty word, which keeps both inside a line; a space at the
      // start or end of a paragraph is dropped.
      at = space + 1;
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

X11Tooltip::X11Tooltip(std::shared_ptr<X11Connection> connection, const std::u16string& text,
                       POINT screen, std::int32_t maxWidth)
    : font_(Font::Create({"DejaVu Sans", 12})) {
  // A DC is needed to measure text before the window exists; the surface is never shown.
  Surface scratch(1, 1);
  DC measure(scratch);
  measure.SelectFont(font_);
  lines_ = BreakIntoLines(measure, text, maxWidth);
  std::int32_t width = 0;
  for (const std::u16string& line : lines_) {
    const POINT extent = measure.GetTextExtent(line);
    width = std::max(width, extent.x);
    lineHeight_ = std::max(lineHeight_, extent.y);
  }
  ::Display* d = connection->Display();
  // A hint of any length keeps the tip on the screen (it is cut).
  width = std::min(width + 2 * kPadding + 2, DisplayWidth(d, DefaultScreen(d)));
  // Computed in 64 bits, so a very large number of lines cannot overflow before the screen's
  // height caps it.
  const auto height = static_cast<std::int32_t>(std::min<std::int64_t>(
      static_cast<std::int64_t>(lineHeight_) * static_cast<std::int64_t>(lines_.size()) +
          2 * kPadding,
      DisplayHeight(d, DefaultScreen(d))));
  const std::int32_t x =
      std::clamp(screen.x, 0, std::max(DisplayWidth(d, DefaultScreen(d)) - width, 0));
  const std::int32_t y =
      std::clamp(screen.y, 0, std::max(DisplayHeight(d, DefaultScreen(d)) - height, 0));
  window_ =
      std::make_unique<X11Window>(connection, DefaultRootWindow(d),
                                  RECT{x, y, x + width, y + height}, *this, X11Window::Kind::popup);
}

X11Tooltip::~X11Tooltip() { window_.reset(); }

void X11Tooltip::WmPaint(DC& dc) {
  const RECT all = window_->ClientRect();
  // The face is painted one pixel inside this fill, and what remains is the frame.
  dc.FillRect(all, kFrame);
  dc.FillRect({1, 1, all.right - 1, all.bottom - 1}, kFace);
  dc.SelectFont(font_);
  dc.SetBkMode(BackgroundMode::transparent);
  dc.SetTextColor(kText);
  for (std::size_t i = 0; i < lines_.size(); ++i)
    dc.TextOut(kPadding + 1, kPadding + static_cast<std::int32_t>(i) * lineHeight_, lines_[i]);
}

}  // namespace quillon::platform
