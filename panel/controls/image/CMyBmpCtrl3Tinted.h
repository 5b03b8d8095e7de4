#pragma once
// The "ImageTinted" GUI module: an 8-bit image painted as a mask in one colour, given by hue,
// saturation and brightness (each 0..1; an output pin of the same name that has observers gives
// the value instead of the input). Only film strips are drawn. GUI thread only.

#include <cstdint>

#include "panel/controls/image/CMyBmpCtrl3.h"

namespace quillon {

namespace image_pin {
inline constexpr std::int32_t kHueOut = 9;
inline constexpr std::int32_t kSaturationOut = 10;
inline constexpr std::int32_t kBrightnessOut = 11;
inline constexpr std::int32_t kHueIn = 12;
inline constexpr std::int32_t kSaturationIn = 13;
inline constexpr std::int32_t kBrightnessIn = 14;
}  // namespace image_pin

// Hue, saturation and value (each clamped to 0..1) as a window colour 0x00BBGGRR, each channel
// 255 x c^(1/2.2), rounded.
std::uint32_t TintColour(float hue, float saturation, float value);

class CMyBmpCtrl3Tinted final : public CMyBmpCtrl3 {
 public:
  CMyBmpCtrl3Tinted();

  std::int32_t GetImageKind() override { return skins::kCoverageKind; }
  void PaintSelf(platform::DC& dc) override;
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;

  std::uint32_t Tint() const { return tint_; }
  GuiPinIn<float>& HueIn() { return *hueIn_; }
  GuiPinIn<float>& SaturationIn() { return *saturationIn_; }
  GuiPinIn<float>& BrightnessIn() { return *brightnessIn_; }
  GuiPinOut<float>& HueOut() { return *hueOut_; }

 private:
  void UpdateTint();

  std::uint32_t tint_ = 0;
  GuiPinOut<float>* hueOut_;
  GuiPinOut<float>* saturationOut_;
  GuiPinOut<float>* brightnessOut_;
  GuiPinIn<float>* hueIn_;
  GuiPinIn<float>* saturationIn_;
  GuiPinIn<float>* brightnessIn_;
};

}  // namespace quillon
