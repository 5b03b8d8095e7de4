#pragma once
// Text laid out in a rectangle, as the window system's formatted text output: lines end at line
// feeds and, with word breaking, before a word that would pass the right edge (a word wider than
// the rectangle keeps a line of its own and is clipped); each line is placed left, centred or
// right from the rectangle's top down, in the DC's font, colours and background mode, and nothing
// is drawn outside the rectangle. GUI thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/DC.h"

namespace quillon::platform {

// Format bits, the window system's values.
inline constexpr std::uint32_t kDrawLeft = 0x0;
inline constexpr std::uint32_t kDrawCentre = 0x1;
inline constexpr std::uint32_t kDrawRight = 0x2;
inline constexpr std::uint32_t kDrawWordBreak = 0x10;
// One line, never broken: line feeds are shown as blanks.
inline constexpr std::uint32_t kDrawSingleLine = 0x20;

// The lines `text` takes in `width` pixels of `font` (carriage returns dropped).
std::vector<std::u16string> BreakTextLines(const Font& font, std::u16string_view text,
                                           std::int32_t width, std::uint32_t format);

// Draws `text` into the logical rectangle; nothing without a selected font.
void DrawTextIn(DC& dc, const RECT& rect, std::u16string_view text, std::uint32_t format);

}  // namespace quillon::platform
