#pragma once
// The order in which a line's characters are shown, left to right: runs of right-to-left script
// (Hebrew, Arabic) read from the right, as the Unicode bidirectional algorithm lays them out
// (FriBidi). The line's own direction is that of its first letter (left to right without one);
// brackets and other mirrored characters inside right-to-left runs are shown mirrored. Text
// without right-to-left characters keeps its order, without the algorithm's cost. Any thread.

#include <cstdint>
#include <string_view>
#include <vector>

namespace quillon::platform {

struct ShownChar {
  std::int32_t index = 0;   // where its code point starts in the line, in UTF-16 code units
  std::int32_t length = 1;  // 2 for a surrogate pair
  char32_t shown = 0;       // the code point as drawn (mirrored in a right-to-left run)
  bool rightToLeft = false;
};

struct VisualLine {
  std::vector<ShownChar> chars;  // left to right
  bool rightToLeft = false;      // the line's direction
};

// Whether the text holds a character that is read from the right (letters, marks, embeddings).
bool HasRightToLeft(std::u16string_view text);

VisualLine VisualOrder(std::u16string_view line);

}  // namespace quillon::platform
