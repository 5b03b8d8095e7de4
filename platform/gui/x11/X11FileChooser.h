#pragma once
// The open and save file dialogs on the screen: a FileChooserDialog shown by an
// X11DialogPresenter (the editor's, so that closing the last editor ends it too), starting in
// the folder of a proposed full path, else in the plug-in's data folder. The thread that asks.

#include <memory>
#include <optional>
#include <string>

#include "platform/gui/FileDialog.h"

namespace quillon::platform {

class X11DialogPresenter;

class X11FileChooser final : public FileChooser {
 public:
  explicit X11FileChooser(std::shared_ptr<X11DialogPresenter> presenter)
      : presenter_(std::move(presenter)) {}

  std::optional<std::u16string> Choose(const FileDialogRequest& request) override;

 private:
  std::shared_ptr<X11DialogPresenter> presenter_;
};

}  // namespace quillon::platform
