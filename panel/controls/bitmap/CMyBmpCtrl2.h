#pragma once
// The bitmap control with its values in features instead of a mapper, positions from 0 to 1:
// "Animation Position" (float), "Filename" (the skin image, extension "bmp"), "Mouse Down"
// (true from a press to its release) and "Frame Count" (written when an image loads). Drags move
// 0.005 a pixel (0.001 with Ctrl), rotary images vote 0.9 / 0.1 and Ctrl slows turning too,
// arrow keys step 0.01, a button toggles on a press and returns to 0 on the release. Film strips
// and bar graphs are drawn gamma-correctly; a slider image is not drawn. Hits land only on the
// image's visible pixels. Without an image it paints a placeholder: a grey outline and a marker.
// GUI thread only.

#include <cstdint>
#include <string>

#include "document/features/FeatureAddins.h"
#include "document/features/variable.h"
#include "panel/skins/CAnimBitmap.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class CMyBmpCtrl2 : public CPaintObject, public has_features {
 public:
  CMyBmpCtrl2();

  bool DescribeFeature(std::int32_t index, FeatureDescription& out) override;
  void OnFeatureChanged(generic_feature* feature) override;

  bool IsMouseTarget() override;
  bool CanTakeFocus() override { return true; }
  void OnContextCommand(std::int32_t, std::int32_t, std::int32_t) override {}
  void Show() override;
  bool HitTest(POINT point) override;
  VisualSize GetMinimumSize() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;

  // The user's way: clamped to 0..1; a visible control writes "Animation Position".
  void MoveTo(float position);
  std::int32_t ComputeOffset() const;
  float Position() const { return position_; }
  std::int32_t FrameOffset() const { return frameOffset_; }

  variable_addin<float, MetaData_none> animationPosition{this};
  variable_addin<std::u16string, MetaData_filename> filename{this};
  variable_addin<bool, MetaData_none> mouseDown{this};
  variable_addin<std::int32_t, MetaData_none> frameCount{this};

 private:
  void LoadImage();
  void UpdateOffset();
  std::int32_t Response() const;

  skins::AnimRef image_;
  std::int32_t frameOffset_ = 0;
  float vote_ = 0.0f;
  float position_ = 0.0f;
};

}  // namespace quillon
