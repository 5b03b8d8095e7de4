#pragma once
// The antialiased stroke of a polyline: a pen of the given width and translucent colour drawn
// over what the device context holds, with flat ends and round joins, the path painted once
// (where segments and joins overlap, they cover a pixel once). Coordinates are
// logical; pixel (x, y) is the unit square centred on (x, y), so a 1-pixel horizontal line on
// y = 7 covers row 7 exactly. Coverage is measured at 64 samples per pixel.
// Only pixels inside the clip change. Allocates a coverage buffer per call. GUI thread.

#include <cstdint>
#include <span>

#include "platform/gfx/DC.h"

namespace quillon::platform {

struct PointD {
  double x = 0.0;
  double y = 0.0;
};

struct StrokeColour {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

// Nothing for fewer than two points, a width that is not positive or a point that is not finite.
void StrokePolyline(DC& dc, std::span<const PointD> points, double width, StrokeColour colour);

}  // namespace quillon::platform
