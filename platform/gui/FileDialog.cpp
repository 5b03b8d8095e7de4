#include "platform/gui/FileDialog.h"

#include <mutex>
#include <utility>

namespace quillon::platform {
namespace {

struct Chooser {
  std::mutex mutex;
  std::shared_ptr<FileChooser> chooser;
};

Chooser& TheChooser() {
  static Chooser chooser;
  return chooser;
}

}  // namespace

std::optional<std::u16string> BrowseForFile(const FileDialogRequest& request) {
  std::shared_ptr<FileChooser> chooser;
  {
    std::lock_guard lock(TheChooser().mutex);
    chooser = TheChooser().chooser;
  }
  // The lock is not held while the dialog is up: a dialog may take its time.
  return chooser ? chooser->Choose(request) : std::nullopt;
}

std::shared_ptr<FileChooser> InstallFileChooser(std::shared_ptr<FileChooser> chooser) {
  std::lock_guard lock(TheChooser().mutex);
  return std::exchange(TheChooser().chooser, std::move(chooser));
}

}  // namespace quillon::platform
