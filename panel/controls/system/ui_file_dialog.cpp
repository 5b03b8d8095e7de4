/*
 * Turns a true-then-false change on one pin into a file dialog and sends an accepted answer back
 * through an input pin. The trigger's delegate runs OnTrigger, which compares the new value with
 * wasPressed_ and calls Browse on the falling edge. Browse gives the platform a request and a
 * callback, and the callback checks the answer before it writes any pin.
 */
#include "panel/controls/system/ui_file_dialog.h"

#include <optional>

#include "engine/module/PinDatatype.h"
#include "panel/controls/system/ChosenFile.h"
#include "panel/pins/GuiPinDelegates.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/MessageBox.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {

bool FileDialogPin(std::int32_t index, StaticPinRecord& out) {
  static constexpr StaticPinRecord kPins[] = {
      {u"File Name", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"File Extension", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"Trigger", kDirOut, kDtBool, nullptr, nullptr, PinFlags(), nullptr},
      {u"Save Mode", kDirIn, kDtBool, nullptr, nullptr, PinFlags(), nullptr},
  };
  // The bound is the index of the last row, so the rows must stay in the order of file_dialog_pin
  // and a new last pin has to move this bound too.
  if (index < 0 || index > file_dialog_pin::kSaveMode) return false;
  out = kPins[index];
  return true;
}
CVisualOb* NewFileDialog(Module_Info&) { return new ui_file_dialog(); }

}  // namespace

QUILLON_REGISTER_GUI_CLASS("ui_file_dialog", &NewFileDialog, &FileDialogPin);

ui_file_dialog::ui_file_dialog() {
  fileName_.Connect(*this, file_dialog_pin::kFileName, nullptr);
  fileExtension_.Connect(*this, file_dialog_pin::kFileExtension, nullptr);
  trigger_.Connect(*this, file_dialog_pin::kTrigger,
                   new GuiPinUpdateDelegate_A([this] { OnTrigger(); }));
  saveMode_.Connect(*this, file_dialog_pin::kSaveMode, nullptr);
  SetFlags(kInitialFlags, true);
}

void ui_file_dialog::OnTrigger() {
  const bool pressed = trigger_.GetValue();
  // The trigger pin drops writes made while its delegate runs, so a dialog that pumps messages
  // cannot open a second one from here.
  if (wasPressed_ && !pressed) Browse();
  // Kept for the next call: writes of true, true, false open one dialog, at the last. A first
  // write of false opens none, as wasPressed_ starts false.
  wasPressed_ = pressed;
}

void ui_file_dialog::Browse() {
  // Read once and captured, so the answer is checked by the rule of the dialog that was shown,
  // even if Save Mode changes meanwhile.
  const FileUse use = saveMode_.GetValue() ? FileUse::save : FileUse::open;
  platform::BrowseForFile(
      {use == FileUse::open, fileExtension_.GetValue(), fileName_.GetValue()},
      [this, use](std::optional<std::u16string> chosen) {
        if (!chosen) return;
        if (const std::u16string why = RefuseChosenFile(*chosen, use); !why.empty()) {
          platform::MessageBox(u"The file dialog's answer \"" + *chosen + u"\" was not taken: " +
                                   why + u". Choose the file again.",
                               platform::MB_OK | platform::MB_ICONWARNING);
          return;
        }
        fileName_.Feature()->SetValue(*chosen, &fileName_);
      });
}

}  // namespace quillon
