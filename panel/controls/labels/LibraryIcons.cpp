/*
 * Paints the one built-in icon pixel by pixel from a character map, skipping the transparent cells
 * so that what lies beneath stays visible, and tells the caller by its result whether the id was
 * known.
 */
#include "panel/controls/labels/LibraryIcons.h"

#include "platform/gui/SystemLook.h"

namespace quillon {

namespace {

// '.' transparent, 'R' red, 'W' white.
constexpr const char* kDisabledRows[platform::kSmallIconHeight] = {
    "................", ".....RRRRRR.....", "...RRRRRRRRRR...", "..RRRRRRRRRRRR..",
    "..RRRRRRRRRRRR..", ".RRRRRRRRRRRRRR.", ".RRRRRRRRRRRRRR.", ".RWWWWWWWWWWWWR.",
    ".RWWWWWWWWWWWWR.", ".RRRRRRRRRRRRRR.", ".RRRRRRRRRRRRRR.", "..RRRRRRRRRRRR..",
    "..RRRRRRRRRRRR..", "...RRRRRRRRRR...", ".....RRRRRR.....", "................"};

// Red sits in the lowest byte, so 0xD0 here is a dark red; ToSurfaceColour converts the value
// before it is drawn.
constexpr std::uint32_t kRed = 0x000000D0;  // window colours
constexpr std::uint32_t kWhite = 0x00FFFFFF;

}  // namespace

bool DrawLibraryIcon(platform::DC& dc, std::int32_t id, std::int32_t x, std::int32_t y) {
  if (id != kDisabledIcon) return false;
  for (std::int32_t row = 0; row < platform::kSmallIconHeight; ++row)
    for (std::int32_t col = 0; col < platform::kSmallIconWidth; ++col) {
      const char c = kDisabledRows[row][col];
      if (c == '.') continue;
      dc.SetPixel(x + col, y + row, platform::ToSurfaceColour(c == 'R' ? kRed : kWhite));
    }
  return true;
}

}  // namespace quillon
