#pragma once
// Where the pieces of a panel group box go: corners, end caps and line pieces cut from the skin's
// "lines" image, and the caption set into the top edge. The image's first frame (fw x fh) holds
// the four corners as its quadrants, the column right of it (width t = W - fw) the vertical line
// piece between y = e and fh - e, the row below it (height t) the horizontal piece between e and
// fw - e with its end caps either side (e: the descriptor's line-end length). The edge pieces
// repeat every fw - 2e (fh - 2e); an image whose frame is no longer than two line ends has no
// repeating piece, and then the edges are left out rather than looped over forever. Pure
// arithmetic.

#include <cstdint>
#include <vector>

#include "platform/gfx/RectPoint.h"

namespace quillon {

struct LinesImage {
  std::int32_t width = 0;    // W
  std::int32_t frameW = 0;   // fw
  std::int32_t frameH = 0;   // fh
  std::int32_t lineEnd = 0;  // e
  std::int32_t Thickness() const { return width - frameW; }
};

// One blit: `w` x `h` pixels at (x, y) of the box from (srcX, srcY) of the image.
struct BoxPiece {
  std::int32_t x, y, w, h, srcX, srcY;
  friend bool operator==(const BoxPiece&, const BoxPiece&) = default;
};

struct GroupBoxLayout {
  std::vector<BoxPiece> pieces;
  // The caption's left end (its top is the box's top) and how many pieces precede it; only
  // meaningful with a caption.
  platform::POINT caption{};
  std::size_t piecesBeforeCaption = 0;
};

// `quarter` is a quarter of the caption font's character height; `captionWidth` the caption's
// extent, negative for no caption (an unbroken top line).
GroupBoxLayout LayOutGroupBox(const platform::RECT& client, const LinesImage& image,
                              std::int32_t quarter, std::int32_t captionWidth);

// Whether a point of the box (own coordinates) lies on its border band rather than inside.
bool HitsGroupBoxBorder(const platform::RECT& client, std::int32_t thickness, std::int32_t quarter,
                        platform::POINT point);

}  // namespace quillon
