#pragma once
// The open and save file dialogs on the screen: a FileChooserDialog shown by an
// X11DialogPresenter (the editor's, so that closing the last editor ends it too), starting in
// the folder of a proposed full path, else in `folder` (by default the plug-in's data folder).
// The thread that asks (ChooseThen answers on the GUI thread; Choose waits, as Present does).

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
  void ChooseThen(const FileDialogRequest& request, FileChosen chosen) override;

 private:
  std::filesystem::path Fallback() const;

  std::shared_ptr<X11DialogPresenter> presenter_;
  std::filesystem::path folder_;
};

}  // namespace quillon::platform
