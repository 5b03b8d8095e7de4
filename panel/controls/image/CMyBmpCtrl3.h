#pragma once
// The "Image2" GUI module: the skinned image control on GUI pins, the face of image sliders,
// knobs, buttons, LEDs and meters. Its position (0 to 1) is the "Animation Position" pin, which
// it writes back when the user drags, clicks or steps it (0.005 a pixel, 0.001 with Ctrl; rotary
// images vote 0.9 / 0.1 and Ctrl slows turning too; arrow keys step 0.01). The image comes from
// the skin under the "Filename" pin's name; loading it writes its frame count to both "Frame
// Count" pins and sizes the control to the padded frame. "Mouse Down" (both pins) is true from a
// press to its release. "Hint" is the tooltip; "Menu Items" (an enum list) adds one context-menu
// item per entry, and choosing one writes its value to "Menu Selection", then 0. Without an image
// it paints a placeholder, answers 20 x 20 and ignores presses. Pin values that are not numbers
// count as 0; positions are clamped to 0..1. GUI thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/skins/CAnimBitmap.h"
#include "panel/visual/VisualFlags.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

struct StaticPinRecord;

namespace image_pin {
inline constexpr std::int32_t kAnimationPosition = 0;
inline constexpr std::int32_t kFilename = 1;
inline constexpr std::int32_t kHint = 2;
inline constexpr std::int32_t kMenuItems = 3;
inline constexpr std::int32_t kMenuSelection = 4;
inline constexpr std::int32_t kMouseDownOut = 5;
inline constexpr std::int32_t kMouseDownIn = 6;
inline constexpr std::int32_t kFrameCountIn = 7;
inline constexpr std::int32_t kFrameCountOut = 8;
inline constexpr std::int32_t kCount = 9;
}  // namespace image_pin

// The pin records of "Image2" (index 0..8), with `filename` as pin 1's default.
StaticPinRecord ImagePinRecord(std::int32_t index, const char16_t* filename);

class CMyBmpCtrl3 : public CPaintObject, public HasGuiPins {
 public:
  static constexpr std::uint32_t kInitialFlags = vflag::kHintFromParent | vflag::kTooltip |
                                                 vflag::kRepaintOnSelect | vflag::kCentreInColumn |
                                                 vflag::kUnread8000;
  // Items of "Menu Items" in the context menu.
  static constexpr std::int32_t kMenuGroup = 101;

  CMyBmpCtrl3() : CMyBmpCtrl3(u"knob_sm") {}

  std::u16string GetHintText() override { return hintPin_->GetValue(); }
  bool CanTakeFocus() override { return true; }
  bool IsMouseTarget() override;
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override;
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  void Show() override;
  bool HitTest(POINT point) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;

  // 0 (32-bit pixels); the tinted image answers 1 (an 8-bit mask).
  virtual std::int32_t GetImageKind() { return 0; }
  // Where the frame is drawn in the control: the image's padding.
  virtual POINT GetDrawOrigin();

  // The user's way: clamped; a changed position of a visible control goes to its pin.
  void SetPosition(float p);
  std::int32_t ComputeOffset() const;
  // Recomputes the offset and repaints when it changed.
  void UpdateOffset();

  float Position() const { return position_; }
  std::int32_t FrameOffset() const { return frameOffset_; }
  const skins::CAnimBitmap* Image() const { return image_.get(); }

  GuiPinIn<float>& PositionPin() { return *positionPin_; }
  GuiPinIn<std::u16string>& FilenamePin() { return *filenamePin_; }
  GuiPinIn<std::u16string>& HintPin() { return *hintPin_; }
  GuiPinIn<std::u16string>& MenuItemsPin() { return *menuItemsPin_; }
  GuiPinIn<std::int32_t>& MenuSelectionPin() { return *menuSelectionPin_; }
  GuiPinOut<bool>& MouseDownOut() { return *mouseDownOut_; }
  GuiPinIn<bool>& MouseDownIn() { return *mouseDownIn_; }
  GuiPinIn<std::int32_t>& FrameCountIn() { return *frameCountIn_; }
  GuiPinOut<std::int32_t>& FrameCountOut() { return *frameCountOut_; }

  // Button behaviour, set by the creator: latching toggles on each press.
  bool latching = false;

 protected:
  explicit CMyBmpCtrl3(const char16_t* defaultFilename);

  // An input pin of `index` with its default text and an update handler; owned by the pin map.
  template <class T>
  GuiPinIn<T>* AddInput(std::int32_t index, const char16_t* defaultText);
  template <class T>
  GuiPinOut<T>* AddOutput(std::int32_t index);
  // Makes the next UpdateOffset repaint whatever the offset.
  void ForceRedraw(std::int32_t impossibleOffset) { frameOffset_ = impossibleOffset; }
  std::int32_t Response() const;

  skins::AnimRef image_;

 private:
  void LoadImageFromPin();
  void OnFilenameChanged();
  void StepFrame();
  void SetMouseDown(bool down);
  bool Momentary() const;

  std::int32_t frameOffset_ = 0;
  float vote_ = 0.0f;
  float position_ = 0.0f;
  GuiPinIn<float>* positionPin_;
  GuiPinIn<std::u16string>* filenamePin_;
  GuiPinIn<std::u16string>* hintPin_;
  GuiPinIn<std::u16string>* menuItemsPin_;
  GuiPinIn<std::int32_t>* menuSelectionPin_;
  GuiPinOut<bool>* mouseDownOut_;
  GuiPinIn<bool>* mouseDownIn_;
  GuiPinIn<std::int32_t>* frameCountIn_;
  GuiPinOut<std::int32_t>* frameCountOut_;
};

template <class T>
GuiPinIn<T>* CMyBmpCtrl3::AddInput(std::int32_t index, const char16_t* defaultText) {
  auto* pin = new GuiPinIn<T>();
  AddPin(index, pin, true);
  // A default variable of its own, so that what the control writes is kept while unwired; set
  // before the handler, which may need pins made after this one.
  pin->SetFromText(defaultText ? defaultText : u"");
  pin->AddDelegate(new GuiPinUpdateDelegate_C(*this, index));
  return pin;
}

template <class T>
GuiPinOut<T>* CMyBmpCtrl3::AddOutput(std::int32_t index) {
  auto* pin = new GuiPinOut<T>();
  AddPin(index, pin, true);
  pin->AddDelegate(new GuiPinUpdateDelegate_C(*this, index));
  return pin;
}

}  // namespace quillon
