/*
 * Asks for a file by running a FileChooserDialog through the presenter, either waiting for the
 * path or passing it to a callback.
 */
#include "platform/gui/x11/X11FileChooser.h"

#include "platform/files/ModulePath.h"
#include "platform/gui/FileChooserDialog.h"
#include "platform/gui/x11/X11DialogPresenter.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace {

// Empty unless the dialog ended with IDOK and a path was chosen.
std::optional<std::u16string> ChosenOf(const FileChooserDialog& dialog) {
  if (dialog.Result() != IDOK || !dialog.Chosen()) return std::nullopt;
  return Utf8ToUtf16(dialog.Chosen()->string());
}

}  // namespace

std::optional<std::u16string> X11FileChooser::Choose(const FileDialogRequest& request) {
  FileChooserDialog dialog(request, StartFolder(request, Fallback()));
  dialog.OnInitDialog();
  presenter_->Present(dialog);
  return ChosenOf(dialog);
}

void X11FileChooser::ChooseThen(const FileDialogRequest& request, FileChosen chosen) {
  auto dialog = std::make_shared<FileChooserDialog>(request, StartFolder(request, Fallback()));
  dialog->OnInitDialog();
  // The cast holds because PresentThen hands back the very dialog it was given. The callback
  // captures neither the request nor this chooser, so both may be gone by then.
  presenter_->PresentThen(std::move(dialog), [chosen = std::move(chosen)](ModalDialog& ended) {
    chosen(ChosenOf(static_cast<FileChooserDialog&>(ended)));
  });
}

std::filesystem::path X11FileChooser::Fallback() const {
  return folder_.empty() ? OwnDataFolder() : folder_;
}

}  // namespace quillon::platform
