#pragma once
// The windowless skinned control: a value from 0 to 100 shown with one skin image (a slider's
// handle, a film strip's frame, a bar graph's lit segments, or nothing for a button) and changed
// by dragging, clicking or the arrow keys as the image's mouse response says. It owns a control
// mapper that writes the parameter; the parameter's value comes back through SetPosition. A
// read-only control (flag 0x40) follows the parameter and ignores presses. Without its image
// (missing from the skin) it stays hidden and answers 20 x 20. GUI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "panel/controls/bitmap/BitmapFace.h"
#include "panel/mappers/control_mapper.h"
#include "panel/visual/VisualFlags.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class CMyBmpCtrl : public CPaintObject, public MappedControl {
 public:
  static constexpr std::uint32_t kInitialFlags = vflag::kImageControl;

  // Takes the mapper and makes itself its control.
  CMyBmpCtrl(std::u16string imageName, std::unique_ptr<control_mapper_bmc> mapper);
  ~CMyBmpCtrl() override;

  std::u16string GetHintText() override;
  bool IsMouseTarget() override;
  bool CanTakeFocus() override { return true; }
  // The mappers ignore context commands, so the control does too.
  void OnContextCommand(std::int32_t, std::int32_t, std::int32_t) override {}
  void Show() override;
  VisualSize GetMinimumSize() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;

  // The mapper's way back (normalised 0..1): stored, redrawn when visible, not written back.
  void SetPosition(float normalised) override;
  // The user's way: a visible control hands a changed value to the mapper.
  void MoveTo(float value);
  void UpdateOffset();
  std::int32_t ComputeOffset();

  float Value() const { return value_; }
  std::int32_t FrameOffset() const { return frameOffset_; }
  const skins::CAnimBitmap* Image() const { return image_.get(); }
  const std::u16string& ImageName() const { return imageName_; }

  bool latching = false;
  // A film strip as a rotary switch: positions, and the angles of the first and of the sweep to
  // the last position in turns; a sweep of 0 means no switch.
  std::int32_t switchPositions = 0;
  float switchStart = 0.0f;
  float switchSweep = 0.0f;

 private:
  void LoadImage();
  std::int32_t Response() const {
    return image_ ? image_->mouseResponse : bitmap_face::response::kNone;
  }
  bool Momentary() const { return Response() == bitmap_face::response::kButton && !latching; }
  void StepFrame();
  std::int32_t SwitchFrame();

  skins::AnimRef image_;
  std::int32_t frameOffset_ = 0;
  float vote_ = 0.0f;
  std::u16string imageName_;
  float value_ = 0.0f;
  std::unique_ptr<control_mapper_bmc> mapper_;
};

}  // namespace quillon
