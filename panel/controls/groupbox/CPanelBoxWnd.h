#pragma once
// The "Panel Group2" GUI module: a titled frame drawn around a group of controls from the skin's
// "lines" image, its "Text" pin (default "Group") set into the top edge in the "panel_group" text
// style. It lies behind ordinary controls (layer 1) and answers the mouse only on its border band,
// so the controls inside stay clickable. Without a "lines" image in the skin it stays hidden.
// GUI thread only.

#include <cstdint>
#include <string>

#include "panel/pins/GuiPinIn.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/skins/CAnimBitmap.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class CPanelBoxWnd : public CPaintObject, public HasGuiPins {
 public:
  // Fill the group row and column, repaint on selection, owned, keep width and height.
  static constexpr std::uint32_t kInitialFlags = 0xD32;
  static constexpr std::int32_t kTextPin = 0;
  // The model's notice that its text changed.
  static constexpr std::int32_t kTextChanged = 10;

  // Hidden, without an image; "Text" holds "Group".
  CPanelBoxWnd();

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  // Borrows "lines" from the skin on the first show; shows only with it.
  void Show() override;
  std::int32_t GetLayer() override { return 1; }
  bool HitTest(POINT point) override;
  // 100 x 60, within the limits, at least 16 x 16.
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void PaintSelf(platform::DC& dc) override;
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override;

  GuiPinIn<std::u16string>& TextPin() { return *textPin_; }
  const skins::CAnimBitmap* Image() const { return image_.get(); }

 private:
  // A quarter of the caption font's character height.
  std::int32_t CaptionQuarter();

  GuiPinIn<std::u16string>* textPin_;  // owned by the pin map
  skins::AnimRef image_;
};

}  // namespace quillon
