#pragma once
// The open and save file dialogs on the screen: a FileChooserDialog shown by an
// X11DialogPresenter (the editor's, so that closing the last editor ends it too), starting in
// the folder of a proposed full path, else in `folder` (by default the plug-in's data folder).
// The thread that asks.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/gui/FileDialog.h"

namespace quillon::platform {

class X11DialogPresenter;

class X11FileChooser final : public FileChooser {
 public:
  explicit X11FileChooser(std::shared_ptr<X11DialogPresenter> presenter,
                          std::filesystem::path folder = {})
      : presenter_(std::move(presenter)), folder_(std::move(folder)) {}

  std::optional<std::u16string> Choose(const FileDialogRequest& request) override;

 private:
  std::shared_ptr<X11DialogPresenter> presenter_;
  std::filesystem::path folder_;
};

}  // namespace quillon::platform
