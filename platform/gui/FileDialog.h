#pragma once
// The open and save file dialogs. Every dialog goes through BrowseForFile; an installed chooser
// (the window backend, or a test's scripted one) answers it. Without a chooser nobody can pick a
// file, so the dialog answers "cancelled". GUI thread: the form with a callback returns at once
// and answers later; the form that waits is for a caller bound to answer before it returns (a
// hosted plug-in's file selector).

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quillon::platform {

struct FileDialogRequest {
  bool open = true;             // open (read) or save (write)
  std::u16string extension;     // default extension without the dot, e.g. u"fxp"
  std::u16string proposedName;  // the name the dialog starts with; may be empty
};

// The chosen file, or nullopt when the user cancelled.
using FileChosen = std::function<void(std::optional<std::u16string>)>;

class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // The chosen file, or nullopt when the user cancelled.
  virtual std::optional<std::u16string> Choose(const FileDialogRequest& request) = 0;
  // Answers through `chosen`, at once or once the user did. By default, Choose's answer at once.
  virtual void ChooseThen(const FileDialogRequest& request, FileChosen chosen) {
    chosen(Choose(request));
  }
};

// The chosen file, or nullopt when cancelled or when no chooser is installed.
std::optional<std::u16string> BrowseForFile(const FileDialogRequest& request);
void BrowseForFile(const FileDialogRequest& request, FileChosen chosen);

// Installs the chooser that answers every dialog (null: none); answers the one it replaced.
std::shared_ptr<FileChooser> InstallFileChooser(std::shared_ptr<FileChooser> chooser);

}  // namespace quillon::platform
