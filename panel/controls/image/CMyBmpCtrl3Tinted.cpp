/*
 * Paints a knob image in one colour made from hue, saturation and brightness. A change on one of
 * the six tint pins leads OnGuiPinUpdate to UpdateTint, which picks a source for each component,
 * lets TintColour pack them into tint_ and forces a repaint; PaintSelf then draws the current
 * frame with that colour. Position, mouse and keys stay with the base class.
 */
#include "panel/controls/image/CMyBmpCtrl3Tinted.h"

#include <algorithm>
#include <cmath>

#include "engine/module/PinDatatype.h"
#include "panel/controls/bitmap/BitmapFace.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {
namespace tinted {

// Below any real offset: the next UpdateOffset always repaints.
constexpr std::int32_t kRedraw = -9999999;
constexpr float kGammaExponent = 0.45454544f;  // 1 / 2.2

// Indexed by pin number minus kHueOut, so the order must be that of the pin constants; the
// constructor takes its default texts from entries 3 to 5.
constexpr StaticPinRecord kTintPins[] = {
    {u"Hue", kDirOut, kDtFloat, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"Saturation", kDirOut, kDtFloat, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"Brightness", kDirOut, kDtFloat, nullptr, nullptr, PinFlag::isPrivate, nullptr},
    {u"Hue", kDirIn, kDtFloat, nullptr, nullptr, PinFlags(), nullptr},
    {u"Saturation", kDirIn, kDtFloat, u"1", nullptr, PinFlags(), nullptr},
    {u"Brightness", kDirIn, kDtFloat, u"1", nullptr, PinFlags(), nullptr},
};

bool TintedPin(std::int32_t index, StaticPinRecord& pin) {
  if (index >= image_pin::kHueOut && index <= image_pin::kBrightnessIn) {
    pin = kTintPins[index - image_pin::kHueOut];
    return true;
  }
  if (index < 0 || index >= image_pin::kCount) return false;
  pin = ImagePinRecord(index, u"knob_sm");
  return true;
}

CVisualOb* NewTinted(Module_Info&) { return new CMyBmpCtrl3Tinted(); }

// Expects c in 0..1 and answers a gamma-corrected byte: 0.5 gives 186, 1 gives 255.
std::uint32_t Channel(float c) {
  return static_cast<std::uint32_t>(255.0f * std::pow(c, kGammaExponent) + 0.5f);
}

// The output's value when something follows it, else the input's; clamped.
float Component(GuiPinOut<float>& out, GuiPinIn<float>& in) {
  return bitmap_face::ClampUnit(out.HasObservers() ? out.GetValue() : in.GetValue());
}

}  // namespace tinted
}  // namespace

QUILLON_REGISTER_GUI_CLASS("CMyBmpCtrl3Tinted", &tinted::NewTinted, &tinted::TintedPin);

// Converts hue, saturation and value to a colour with red in the lowest byte. Hue 0.25 with the
// others at 1 falls in sector 1 with f = 0.5, so r = 0.5, g = 1 and b = 0, packed as 186, 255 and
// 0.
std::uint32_t TintColour(float hue, float saturation, float value) {
  const float h = bitmap_face::ClampUnit(hue), s = bitmap_face::ClampUnit(saturation),
              v = bitmap_face::ClampUnit(value);
  float r = v, g = v, b = v;
  // Without saturation the three channels stay equal to v, a grey for which the hue does not
  // matter.
  if (s != 0.0f) {
    const float h6 = h * 6.0f;
    // Hue 1 gives h6 = 6, which would be a seventh sector; held at 5 with f = 1 it yields the same
    // red as hue 0.
    const std::int32_t sector = std::min(static_cast<std::int32_t>(std::floor(h6)), 5);
    const float f = h6 - static_cast<float>(sector);
    const float p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - (1 - f) * s) * v;
    switch (sector) {
      case 0:
        r = v, g = t, b = p;
        break;
      case 1:
        r = q, g = v, b = p;
        break;
      case 2:
        r = p, g = v, b = t;
        break;
      case 3:
        r = p, g = q, b = v;
        break;
      case 4:
        r = t, g = p, b = v;
        break;
      default:
        r = v, g = p, b = q;
        break;
    }
  }
  return tinted::Channel(r) | tinted::Channel(g) << 8 | tinted::Channel(b) << 16;
}

CMyBmpCtrl3Tinted::CMyBmpCtrl3Tinted()
    : hueOut_(AddOutput<float>(image_pin::kHueOut)),
      saturationOut_(AddOutput<float>(image_pin::kSaturationOut)),
      brightnessOut_(AddOutput<float>(image_pin::kBrightnessOut)),
      hueIn_(AddInput<float>(image_pin::kHueIn, tinted::kTintPins[3].defaultText)),
      saturationIn_(AddInput<float>(image_pin::kSaturationIn, tinted::kTintPins[4].defaultText)),
      brightnessIn_(AddInput<float>(image_pin::kBrightnessIn, tinted::kTintPins[5].defaultText)) {
  // Reads all six pins, so it has to wait until the initialisers have made them.
  UpdateTint();
}

void CMyBmpCtrl3Tinted::UpdateTint() {
  tint_ = TintColour(tinted::Component(*hueOut_, *hueIn_),
                     tinted::Component(*saturationOut_, *saturationIn_),
                     tinted::Component(*brightnessOut_, *brightnessIn_));
  // A new tint leaves the frame offset as it was, so without this UpdateOffset would skip the
  // repaint.
  ForceRedraw(tinted::kRedraw);
  UpdateOffset();
}

void CMyBmpCtrl3Tinted::OnGuiPinUpdate(std::int32_t index, std::int32_t voice) {
  // Relies on the six tint pins having consecutive numbers.
  if (index >= image_pin::kHueOut && index <= image_pin::kBrightnessIn) {
    UpdateTint();
    return;
  }
  CMyBmpCtrl3::OnGuiPinUpdate(index, voice);
}

void CMyBmpCtrl3Tinted::PaintSelf(platform::DC& dc) {
  if (!TestFlags(vflag::kVisible)) return;
  if (!image_) {
    CMyBmpCtrl3::PaintSelf(dc);
    return;
  }
  // Other image types are left unpainted: the tint is applied to a film strip frame, whose first
  // row is FrameOffset().
  if (image_->type != static_cast<std::int32_t>(skins::AnimType::knob)) return;
  const POINT origin = GetDrawOrigin();
  image_->TintInto(dc, origin.x, origin.y, image_->frameSize.x, image_->frameSize.y, 0,
                   FrameOffset(), tint_);
}

}  // namespace quillon
