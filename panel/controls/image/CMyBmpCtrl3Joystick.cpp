/*
 * Moves an image inside the control along two axes. The base class handles the press, which stores
 * the starting mouse point; HandleMouseMove then turns each move into new pin values, and
 * OnGuiPinUpdate copies these into x_ and y_. GetDrawOrigin derives the image's place from them,
 * and as the base class uses it for both painting and hit testing, the two agree.
 */
#include "panel/controls/image/CMyBmpCtrl3Joystick.h"

#include "engine/module/PinDatatype.h"
#include "panel/controls/bitmap/BitmapFace.h"
#include "panel/visual/PanelState.h"
#include "panel/window/ClampSize.h"
#include "platform/gui/InputState.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {

constexpr char16_t kKnob[] = u"joystick_knob";
// Below any real offset: the next UpdateOffset always repaints.
constexpr std::int32_t kRedraw = -9999;

bool JoystickPin(std::int32_t index, StaticPinRecord& pin) {
  switch (index) {
    case image_pin::kPositionX:
      pin = {u"Position X", kDirIn, kDtFloat, nullptr, nullptr, PinFlags(), nullptr};
      return true;
    case image_pin::kPositionY:
      pin = {u"Position Y", kDirIn, kDtFloat, nullptr, nullptr, PinFlags(), nullptr};
      return true;
    default:
      // The position pins, 9 and 10, lie beyond kCount, so they must be matched before this range
      // check.
      if (index < 0 || index >= image_pin::kCount) return false;
      pin = ImagePinRecord(index, kKnob);
      return true;
  }
}

CVisualOb* NewJoystick(Module_Info&) { return new CMyBmpCtrl3Joystick(); }

}  // namespace

QUILLON_REGISTER_GUI_CLASS("CMyBmpCtrl3Joystick", &NewJoystick, &JoystickPin);

CMyBmpCtrl3Joystick::CMyBmpCtrl3Joystick()
    : CMyBmpCtrl3(kKnob),
      xPin_(AddInput<float>(image_pin::kPositionX, nullptr)),
      yPin_(AddInput<float>(image_pin::kPositionY, nullptr)) {
  SetFlags(kInitialFlags, true);
}

VisualSize CMyBmpCtrl3Joystick::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // Its size is replaced by the second StoreCalcSize below.
  CMyBmpCtrl3::CalcSize(maxWidth, maxHeight);  // loads the image
  VisualSize size{20, 20};
  if (image_) {
    const platform::POINT padded = image_->GetPaddedFrameSize();
    // A padded frame 30 wide asks for 60; a limit of 50 gives 50, and a limit of 20 still gives
    // 30.
    size = ClampSize({2 * padded.x, 2 * padded.y}, {maxWidth, maxHeight}, {padded.x, padded.y});
  }
  StoreCalcSize(size);
  return size;
}

void CMyBmpCtrl3Joystick::HandleMouseMove(std::uint32_t, std::int32_t x, std::int32_t y) {
  if (CaptureOwner() != this) return;
  const platform::POINT previous = Panel().mousePoint;
  const bool slow = (platform::Modifiers() & platform::kModControl) != 0;
  const float step = slow ? 0.001f : 0.005f;
  const float nx = bitmap_face::ClampUnit(x_ + static_cast<float>(x - previous.x) * step);
  // Subtracted because y grows downwards: 20 pixels up at 0.005 raise Y by 0.1.
  const float ny = bitmap_face::ClampUnit(y_ - static_cast<float>(y - previous.y) * step);
  if (nx != x_) {
    xPin_->SetValue(nx);
    OnGuiPinUpdate(image_pin::kPositionX, 0);
  }
  if (ny != y_) {
    yPin_->SetValue(ny);
    OnGuiPinUpdate(image_pin::kPositionY, 0);
  }
  // Stored even when a value was clamped, so after overshooting an edge the image moves as soon as
  // the pointer turns back.
  Panel().mousePoint = {x, y};
}

void CMyBmpCtrl3Joystick::OnGuiPinUpdate(std::int32_t index, std::int32_t voice) {
  if (index == image_pin::kPositionX || index == image_pin::kPositionY) {
    (index == image_pin::kPositionX ? x_ : y_) =
        bitmap_face::ClampUnit((index == image_pin::kPositionX ? xPin_ : yPin_)->GetValue());
    // A move changes the origin but not the frame offset, so UpdateOffset alone would see nothing
    // to repaint.
    ForceRedraw(kRedraw);
    UpdateOffset();
    return;
  }
  CMyBmpCtrl3::OnGuiPinUpdate(index, voice);
}

platform::POINT CMyBmpCtrl3Joystick::GetDrawOrigin() {
  if (!image_) return {0, 0};
  const RECT r = GetRect();
  const platform::POINT padded = image_->GetPaddedFrameSize();
  const platform::POINT padding = image_->GetPaddingOffset();
  // With a width of 100, a padded frame of 40 and X at 0.5 the left edge is 30 plus the padding. Y
  // at 1 gives 0 plus the padding, the top.
  return {
      static_cast<std::int32_t>(static_cast<float>(r.right - r.left - padded.x) * x_) + padding.x,
      static_cast<std::int32_t>((1.0f - y_) * static_cast<float>(r.bottom - r.top - padded.y)) +
          padding.y};
}

}  // namespace quillon
