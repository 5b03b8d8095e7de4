#pragma once
// "QN FileDialog": a faceless GUI module that asks for a file when its "Trigger" is released
// (true, then false: a button wired to it was let go) and writes the chosen path upstream through
// "File Name". Pins: 0 "File Name" (text in: the proposed name, and where the answer goes),
// 1 "File Extension" (text in: the file type offered), 2 "Trigger" (bool, held here: the button
// writes into it), 3 "Save Mode" (bool in: a save dialog instead of an open one). A cancelled
// dialog leaves "File Name" as it was, and so does an answer that is not a file the user could
// have picked (ChosenFile.h), which the user is told about. GUI thread only.

#include <cstdint>
#include <string>

#include "panel/pins/GuiPinIn.h"
#include "panel/pins/GuiPinOut.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/visual/NonVisualOb.h"

namespace quillon {

namespace file_dialog_pin {
inline constexpr std::int32_t kFileName = 0;
inline constexpr std::int32_t kFileExtension = 1;
inline constexpr std::int32_t kTrigger = 2;
inline constexpr std::int32_t kSaveMode = 3;
}  // namespace file_dialog_pin

class ui_file_dialog final : public NonVisualOb, public HasGuiPins {
 public:
  static constexpr std::uint32_t kInitialFlags = 0x149B2;

  ui_file_dialog();

  GuiPinIn<std::u16string>& FileNamePin() { return fileName_; }
  GuiPinIn<std::u16string>& FileExtensionPin() { return fileExtension_; }
  GuiPinOut<bool>& TriggerPin() { return trigger_; }
  GuiPinIn<bool>& SaveModePin() { return saveMode_; }

 private:
  void OnTrigger();
  void Browse();

  GuiPinIn<std::u16string> fileName_;
  GuiPinIn<std::u16string> fileExtension_;
  GuiPinOut<bool> trigger_;
  GuiPinIn<bool> saveMode_;
  bool wasPressed_ = false;
};

}  // namespace quillon
