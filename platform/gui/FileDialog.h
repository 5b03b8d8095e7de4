#pragma once
// The open and save file dialogs. Every dialog goes through BrowseForFile; an installed chooser
// (the window backend, or a test's scripted one) answers it. Without a chooser nobody can pick a
// file, so the dialog answers "cancelled". GUI thread.

#include <memory>
#include <optional>
#include <string>

namespace quillon::platform {

struct FileDialogRequest {
  bool open = true;             // open (read) or save (write)
  std::u16string extension;     // default extension without the dot, e.g. u"fxp"
  std::u16string proposedName;  // the name the dialog starts with; may be empty
};

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen file, or nullopt when the user cancelled.
  virtual std::optional<std::u16string> Choose(const FileDialogRequest& request) = 0;
};

// The chosen file, or nullopt when cancelled or when no chooser is installed.
std::optional<std::u16string> BrowseForFile(const FileDialogRequest& request);

// Installs the chooser that answers every dialog (null: none); answers the one it replaced.
std::shared_ptr<FileChooser> InstallFileChooser(std::shared_ptr<FileChooser> chooser);

}  // namespace quillon::platform
