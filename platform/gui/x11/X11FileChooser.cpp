#include "platform/gui/x11/X11FileChooser.h"

#include "platform/files/ModulePath.h"
#include "platform/gui/FileChooserDialog.h"
#include "platform/gui/x11/X11DialogPresenter.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

std::optional<std::u16string> X11FileChooser::Choose(const FileDialogRequest& request) {
  FileChooserDialog dialog(request,
                           StartFolder(request, folder_.empty() ? OwnDataFolder() : folder_));
  dialog.OnInitDialog();
  presenter_->Present(dialog);
  if (dialog.Result() != IDOK || !dialog.Chosen()) return std::nullopt;
  return Utf8ToUtf16(dialog.Chosen()->string());
}

}  // namespace quillon::platform
