#pragma once
// The open and save file dialog as a dialog model (shown by any DialogPresenter): the folder
// being browsed, its listing (".." to go up, then its folders and its regular files of the
// requested extension; no hidden entries, no links), a name field and OK / Cancel. A press on a
// file puts its name in the field; a double click on a folder, or OK with a folder selected and
// no name typed, browses into it. OK takes the typed name only as a name within the folder being
// browsed: a name with a path separator, "." or ".." is refused with a line in the dialog; a
// name without an extension gets the requested one. Opening takes only a regular file that is
// there; saving takes a new name, or a regular file once OK is pressed a second time for it (the
// first press says that it would be replaced). The thread that runs the dialog.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/FileDialog.h"
#include "platform/gui/ModalDialog.h"

namespace quillon::platform {

class FileChooserDialog : public ModalDialog {
 public:
  static constexpr std::int32_t kOk = IDOK, kCancel = IDCANCEL;
  static constexpr std::int32_t kFolderLabel = 1088, kList = 1120, kNameLabel = 1090,
                                kNameEdit = 1152, kMessageLabel = 1091;
  static constexpr char16_t kNameRefused[] = u"Type a file name only, without a folder.";
  static constexpr char16_t kNotFound[] = u"File not found. Check the file name and try again.";
  static constexpr char16_t kNotAFile[] = u"This name is taken by something that is not a file.";
  static constexpr char16_t kReplace[] = u"File exists. Save again to replace it.";

  // `folder` is where browsing starts (when it is not a folder: its nearest existing parent).
  FileChooserDialog(const FileDialogRequest& request, std::filesystem::path folder);

  std::u16string Caption() const override;
  DialogTemplate Template() const override;
  void OnInitDialog() override;
  void OnCommand(std::int32_t controlId) override;
  void OnDoubleClick(std::int32_t controlId) override;

  const std::filesystem::path& Folder() const { return folder_; }
  // The chosen file once the dialog ended with OK.
  const std::optional<std::filesystem::path>& Chosen() const { return chosen_; }

 private:
  struct Entry {
    std::u16string name;
    bool folder = false;
  };
  void Browse(std::filesystem::path folder);
  const Entry* Selected() const;
  void Accept();

  FileDialogRequest request_;
  std::filesystem::path folder_;
  std::vector<Entry> entries_;
  std::optional<std::filesystem::path> chosen_;
  std::filesystem::path replacing_;  // the existing file the last Save press asked about
};

// Where a dialog for `request` starts: the folder of a proposed full path when it exists, else
// `fallback` (the plug-in's data folder).
std::filesystem::path StartFolder(const FileDialogRequest& request,
                                  const std::filesystem::path& fallback);

}  // namespace quillon::platform
