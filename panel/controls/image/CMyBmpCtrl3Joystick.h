#pragma once
// The "ImageJoystick" GUI module: an image (default "joystick_knob") moved inside the control
// along two axes by dragging it: "Position X" (0 at the left) and "Position Y" (1 at the top),
// each 0..1, 0.005 a pixel (0.001 with Ctrl). Press, release and keys are those of "Image2".
// GUI thread only.

#include <cstdint>

#include "panel/controls/image/CMyBmpCtrl3.h"

namespace quillon {

namespace image_pin {
inline constexpr std::int32_t kPositionX = 9;
inline constexpr std::int32_t kPositionY = 10;
}  // namespace image_pin

class CMyBmpCtrl3Joystick final : public CMyBmpCtrl3 {
 public:
  // The flags of "Image2", filling and keeping its cell.
  static constexpr std::uint32_t kInitialFlags = CMyBmpCtrl3::kInitialFlags | vflag::kFillRow |
                                                 vflag::kFillColumn | vflag::kKeepWidth |
                                                 vflag::kKeepHeight | vflag::kUnread80;

  CMyBmpCtrl3Joystick();

  bool IsMouseTarget() override { return true; }
  // Twice the padded frame within the limits, at least the padded frame; 20 x 20 without image.
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;
  // The knob's corner: X across the free width, Y up the free height, plus the padding.
  POINT GetDrawOrigin() override;

  float X() const { return x_; }
  float Y() const { return y_; }
  GuiPinIn<float>& PositionXPin() { return *xPin_; }
  GuiPinIn<float>& PositionYPin() { return *yPin_; }

 private:
  float x_ = 0.0f;
  float y_ = 0.0f;
  GuiPinIn<float>* xPin_;
  GuiPinIn<float>* yPin_;
};

}  // namespace quillon
