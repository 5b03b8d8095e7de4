/*
 * Keeps one process-wide chooser behind a mutex and passes each file request to it, answering
 * "cancelled" when there is none.
 */
#include "platform/gui/FileDialog.h"

#include <mutex>
#include <utility>

namespace quillon::platform {
namespace {

struct Chooser {
  std::mutex mutex;
  std::shared_ptr<FileChooser> chooser;
};

// Built on first use, so a chooser can be installed even during static initialization.
Chooser& TheChooser() {
  static Chooser chooser;
  return chooser;
}

// The lock is not held while a dialog is up: a dialog may take its time.
std::shared_ptr<FileChooser> CurrentChooser() {
  std::lock_guard lock(TheChooser().mutex);
  return TheChooser().chooser;
}

}  // namespace

std::optional<std::u16string> BrowseForFile(const FileDialogRequest& request) {
  // This shared reference keeps the chooser alive through its dialog even if another is installed
  // meanwhile.
  const std::shared_ptr<FileChooser> chooser = CurrentChooser();
  return chooser ? chooser->Choose(request) : std::nullopt;
}

void BrowseForFile(const FileDialogRequest& request, FileChosen chosen) {
  if (const std::shared_ptr<FileChooser> chooser = CurrentChooser())
    chooser->ChooseThen(request, std::move(chosen));
  else
    chosen(std::nullopt);
}

std::shared_ptr<FileChooser> InstallFileChooser(std::shared_ptr<FileChooser> chooser) {
  std::lock_guard lock(TheChooser().mutex);
  return std::exchange(TheChooser().chooser, std::move(chooser));
}

}  // namespace quillon::platform
