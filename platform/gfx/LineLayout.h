#pragma once
// Where the characters of one line stand when a font draws it (Font::Draw): each one's place
// from the line's left end, in the order it is shown, so that a caret, a click and a selection
// map between character indexes and pixels in right-to-left runs as well as in left-to-right ones.
// A caret at an index stands where the next character typed there would appear: after the
// character before it when that one runs in the line's direction, else before the character
// after it, else at the line's end in its direction. In text without right-to-left characters
// that is the width of the text before the index. GUI thread (the font's).

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gfx/Font.h"

namespace quillon::platform {

class LineLayout {
 public:
  // Without a font every character is 0 wide.
  LineLayout(const Font* font, std::u16string_view line);

  std::int32_t Width() const { return width_; }
  // The caret's x at a UTF-16 index of the line, 0 to its length.
  std::int32_t CaretX(std::int32_t index) const;
  // The spans [left, right) that the characters in [from, to) cover, left to right.
  std::vector<std::pair<std::int32_t, std::int32_t>> Covered(std::int32_t from,
                                                             std::int32_t to) const;

 private:
  struct Place {
    std::int32_t index = 0;  // of its code point in the line
    std::int32_t left = 0;
    std::int32_t advance = 0;
    bool rightToLeft = false;
  };
  // The character at a UTF-16 index (the second half of a pair: the pair's).
  const Place& At(std::int32_t index) const { return shown_[byIndex_[index]]; }

  std::vector<Place> shown_;          // left to right
  std::vector<std::size_t> byIndex_;  // UTF-16 index -> its place in shown_
  std::int32_t width_ = 0;
  bool rightToLeft_ = false;
};

}  // namespace quillon::platform
