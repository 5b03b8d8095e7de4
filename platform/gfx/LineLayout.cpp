/*
 * Measures a line once, at construction, by walking its characters in shown order and summing
 * their advances, so caret and selection queries read only the stored places. A second table leads
 * from each UTF-16 unit to its character's place, joining the line's own order to the shown one.
 */
#include "platform/gfx/LineLayout.h"

#include <algorithm>

#include "platform/text/VisualOrder.h"

namespace quillon::platform {

LineLayout::LineLayout(const Font* font, std::u16string_view line) : byIndex_(line.size()) {
  const VisualLine visual = VisualOrder(line);
  rightToLeft_ = visual.rightToLeft;
  shown_.reserve(visual.chars.size());
  for (const ShownChar& c : visual.chars) {
    const std::int32_t advance = font ? font->Advance(c.shown) : 0;
    for (std::int32_t unit = 0; unit < c.length; ++unit)
      byIndex_[static_cast<std::size_t>(c.index + unit)] = shown_.size();
    shown_.push_back({c.index, width_, advance, c.rightToLeft});
    width_ += advance;
  }
}

std::int32_t LineLayout::CaretX(std::int32_t index) const {
  const auto size = static_cast<std::int32_t>(byIndex_.size());
  index = std::clamp(index, 0, size);
  const auto leading = [](const Place& p) { return p.rightToLeft ? p.left + p.advance : p.left; };
  const auto trailing = [](const Place& p) { return p.rightToLeft ? p.left : p.left + p.advance; };
  const std::int32_t start = rightToLeft_ ? width_ : 0, end = rightToLeft_ ? 0 : width_;
  if (index == 0) return start;
  const Place& before = At(index - 1);
  // Take a left-to-right line "ab" plus two right-to-left characters, each 10 wide: index 2 gives
  // 20, index 3 gives 30, the fourth character's right edge, and index 4 gives 40.
  if (before.rightToLeft == rightToLeft_) return trailing(before);
  return index < size ? leading(At(index)) : end;
}

std::vector<std::pair<std::int32_t, std::int32_t>> LineLayout::Covered(std::int32_t from,
                                                                       std::int32_t to) const {
  std::vector<std::pair<std::int32_t, std::int32_t>> spans;
  for (const Place& p : shown_) {
    if (p.index < from || p.index >= to) continue;
    // A range that crosses a direction change can leave gaps on screen, hence several spans.
    if (!spans.empty() && spans.back().second == p.left)
      spans.back().second += p.advance;
    else
      spans.emplace_back(p.left, p.left + p.advance);
  }
  return spans;
}

}  // namespace quillon::platform
