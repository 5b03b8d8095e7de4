/*
 * Turns mouse moves into value changes one step at a time: each move is measured from the shared
 * drag point, which then advances, so the caller must set that point when the drag starts and feed
 * the returned value back in.
 */
#include "panel/controls/bitmap/BitmapDrag.h"

#include "panel/controls/bitmap/BitmapFace.h"
#include "panel/visual/CVisualOb.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/InputState.h"

namespace quillon::bitmap_face {

namespace {
bool ControlHeld() { return (platform::Modifiers() & platform::kModControl) != 0; }
}  // namespace

std::optional<float> DragStep(CVisualOb& control, std::int32_t response, platform::POINT current,
                              float value, float& vote, const DragRules& rules) {
  if (CVisualOb::CaptureOwner() != &control) return std::nullopt;
  const platform::POINT previous = Panel().mousePoint;
  // Advanced before the early return below, so the point follows the mouse for buttons too.
  Panel().mousePoint = current;
  if (response == response::kButton || response == response::kStepping) return std::nullopt;
  const bool slow = ControlHeld();
  if (response == response::kRotary) {
    const RotaryMove move =
        RotaryDrag(control.GetRect(), previous, current, vote, rules.keep, rules.push);
    const float turn = move.turn * (slow && rules.ctrlSlowsTurning ? 0.1f : 1.0f);
    const float straight = move.straight * (slow ? 0.1f : 1.0f);
    return value + (move.turning ? turn : straight) * rules.rotaryUnit;
  }
  const float step = rules.straightStep * (slow ? 0.2f : 1.0f);
  // Y grows downwards, so moving up raises the value: at 0.5 a pixel, 10 pixels up take 50 to 55,
  // or to 51 with Ctrl.
  return response == response::kVertical
             ? value - static_cast<float>(current.y - previous.y) * step
             : value + static_cast<float>(current.x - previous.x) * step;
}

bool EndDrag(CVisualOb& control) {
  if (CVisualOb::CaptureOwner() != &control) return false;
  control.ReleaseCapture();
  return true;
}

}  // namespace quillon::bitmap_face
