/*
 * Splits text into lines that fit a width, then paints them downward inside a rectangle.
 * DrawTextIn gets its lines from BreakTextLines, which cuts the text at line feeds and, when word
 * breaking is on, passes each paragraph to BreakParagraph. Widths are measured with the font the
 * context draws in, so the breaks match what is painted.
 */
#include "platform/gfx/DrawText.h"

namespace quillon::platform {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Appends the lines of one paragraph (no line feed inside) broken before words that would pass
// `width`.
void BreakParagraph(const Font& font, std::u16string_view paragraph, std::int32_t width,
                    std::vector<std::u16string>& lines) {
  while (true) {
    if (font.TextExtent(paragraph).x <= width) {
      lines.emplace_back(paragraph);
      return;
    }
    // The longest run of whole words that fits; at least the first word.
    std::size_t end = 0;
    for (std::size_t i = 1; i < paragraph.size(); ++i) {
      // A line may end only where a word does: "ab  cd ef" offers 2 and 6.
      if (!IsBlank(paragraph[i]) || IsBlank(paragraph[i - 1])) continue;
      if (end != 0 && font.TextExtent(paragraph.substr(0, i)).x > width) break;
      end = i;
    }
    if (end == 0) {  // one word, however wide
      lines.emplace_back(paragraph);
      return;
    }
    lines.emplace_back(paragraph.substr(0, end));
    std::size_t next = end;
    while (next < paragraph.size() && IsBlank(paragraph[next])) ++next;
    // Trailing blanks that pass the width add no empty line.
    if (next == paragraph.size()) return;
    // At least one word is gone by now, so the loop ends.
    paragraph.remove_prefix(next);
  }
}

}  // namespace

std::vector<std::u16string> BreakTextLines(const Font& font, std::u16string_view text,
                                           std::int32_t width, std::uint32_t format) {
  std::u16string plain;
  for (char16_t c : text) {
    if (c == u'\r') continue;
    plain.push_back((format & kDrawSingleLine) && c == u'\n' ? u' ' : c);
  }
  std::vector<std::u16string> lines;
  std::u16string_view rest = plain;
  while (true) {
    const std::size_t feed = rest.find(u'\n');
    const std::u16string_view paragraph = rest.substr(0, feed);
    if ((format & kDrawWordBreak) && !(format & kDrawSingleLine))
      BreakParagraph(font, paragraph, width, lines);
    else
      lines.emplace_back(paragraph);
    // Text ending in a line feed gets a last empty line; empty text gives one empty line.
    if (feed == std::u16string_view::npos) return lines;
    rest.remove_prefix(feed + 1);
  }
}

void DrawTextIn(DC& dc, const RECT& rect, std::u16string_view text, std::uint32_t format) {
  const std::shared_ptr<Font>& font = dc.TextFont();
  if (!font) return;
  // The copy keeps the narrowed clip and the alignment out of the caller's context.
  DC clipped = dc;
  clipped.IntersectClipRect(rect);
  std::int32_t x = rect.left;
  std::uint32_t horizontal = kTextAlignLeft;
  if (format & kDrawCentre) {
    x = (rect.left + rect.right) / 2;
    horizontal = kTextAlignCenter;
  } else if (format & kDrawRight) {
    x = rect.right;
    horizontal = kTextAlignRight;
  }
  clipped.SetTextAlign(horizontal | kTextAlignTop);
  const std::int32_t lineHeight = font->Ascent() + font->Descent();
  std::int32_t y = rect.top;
  for (const std::u16string& line : BreakTextLines(*font, text, rect.right - rect.left, format)) {
    // With top 0, bottom 30 and 12-pixel lines, the third starts at 24 and is clipped; a fourth,
    // at 36, is not drawn.
    if (y >= rect.bottom) break;
    clipped.TextOut(x, y, line);
    y += lineHeight;
  }
}

}  // namespace quillon::platform
