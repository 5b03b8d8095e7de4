#pragma once
// The file-browse button on GUI pins: 0 the file name, 1 the file extension (texts). A click
// asks for a file to open of that extension, starting at the name; a chosen file is written to
// the name pin when the dialog answers, a cancelled dialog changes nothing. While the dialog is
// open a second click is ignored. Drawn with small built-in up and down images. GUI thread only.

#include <memory>
#include <string>

#include "panel/controls/native/CNativeControl.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/HasGuiPins.h"
#include "platform/gui/controls/PushButton.h"

namespace quillon {

class CMyBrowseButton2 final : public CNativeControl, public HasGuiPins {
 public:
  CMyBrowseButton2();

  void Show() override;
  VisualSize GetMinimumSize() override { return {10, 10}; }
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  platform::controls::BitmapButton& Button() { return button_; }

  GuiPinIn<std::u16string> fileName;
  GuiPinIn<std::u16string> fileExtension;

 private:
  void Browse();
  void MsgChar(std::uint32_t character) override;

  platform::controls::BitmapButton button_;
  bool dialogOpen_ = false;
  // Expires with the button, so that a dialog answering later finds it gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>();
};

}  // namespace quillon
