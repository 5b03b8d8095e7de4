/*
 * Fills a triangle row by row, then draws its closed outline over the fill.
 */
#include "panel/controls/ownerdrawn/DropMark.h"

namespace quillon {

void PaintDropMark(platform::DC& dc, const platform::POINT (&corners)[3], std::uint32_t pen,
                   std::uint32_t brush) {
  const std::uint32_t fill = platform::ToSurfaceColour(brush);
  for (std::int32_t y = corners[0].y; y <= corners[2].y; ++y) {
    // Each row narrows by one pixel per side: corners (118,2), (126,2), (122,6) fill x 120 to 124
    // at y 4.
    const std::int32_t inset = y - corners[0].y;
    dc.FillRect({corners[0].x + inset, y, corners[1].x - inset + 1, y + 1}, fill);
  }
  const platform::POINT outline[] = {corners[0], corners[1], corners[2], corners[0]};
  dc.Polyline(outline, platform::ToSurfaceColour(pen));
}

}  // namespace quillon
