#pragma once
// The small downward triangle owner-drawn faces show where a click opens a menu: a filled
// polygon with a one-pixel outline, drawn as rows of the fill inside the outline's edges.
// GUI thread.

#include <cstdint>

#include "platform/gfx/DC.h"

namespace quillon {

// Corners: top left, top right, bottom tip (directly below the middle); colours are window
// colours 0x00BBGGRR.
void PaintDropMark(platform::DC& dc, const platform::POINT (&corners)[3], std::uint32_t pen,
                   std::uint32_t brush);

}  // namespace quillon
