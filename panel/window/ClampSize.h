#pragma once
// The size helper of windowless objects: a natural size clamped per axis between a minimum and a
// maximum (a value above the maximum becomes the maximum, then one below the minimum the
// minimum). Pure arithmetic.

#include <algorithm>

#include "panel/visual/CVisualOb.h"

namespace quillon {

inline VisualSize ClampSize(VisualSize natural, VisualSize maximum, VisualSize minimum) {
  return {std::max(std::min(natural.cx, maximum.cx), minimum.cx),
          std::max(std::min(natural.cy, maximum.cy), minimum.cy)};
}

}  // namespace quillon
