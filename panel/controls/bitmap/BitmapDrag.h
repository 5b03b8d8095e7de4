#pragma once
// The mouse drag every skinned bitmap control shares: a straight drag along the image's axis, a
// rotary drag that votes between turning and dragging straight, and the end of a drag at the
// release of the capture. Each control passes its own scale (0..100 or 0..1) and rotary vote.
// GUI thread only.

#include <cstdint>
#include <optional>

#include "platform/gfx/RectPoint.h"

namespace quillon {

class CVisualOb;

namespace bitmap_face {

struct DragRules {
  float straightStep;     // value per pixel of a straight drag; a fifth of it with Ctrl
  float rotaryUnit;       // value per unit of a rotary drag (20 units a radian at full reach)
  float keep, push;       // the rotary vote: vote x keep +- push
  bool ctrlSlowsTurning;  // Ctrl takes a tenth of turning too, not only of dragging straight
};

// The drag of `control` to `current` (own coordinates) from the shared drag point, which becomes
// `current`. Without the capture: nothing, and nullopt. Buttons and stepping images only move the
// point (nullopt); any other response gives the moved value, not clamped.
std::optional<float> DragStep(CVisualOb& control, std::int32_t response, platform::POINT current,
                              float value, float& vote, const DragRules& rules);

// Releases the capture when `control` holds it; false (nothing done) when it does not.
bool EndDrag(CVisualOb& control);

}  // namespace bitmap_face
}  // namespace quillon
