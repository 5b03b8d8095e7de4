#pragma once
// Modal dialogs as models: a dialog keeps the texts of its controls by control id and reacts to
// its buttons; a presenter (a window backend, or a test playing the user) shows it, types into
// its controls and presses its buttons until the dialog ends. Without a presenter nobody can
// answer, so a dialog ends at once with IDCANCEL. GUI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/gui/MessageBox.h"

namespace quillon::platform {

class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  virtual std::u16string Caption() const = 0;
  // Once, before the dialog is shown.
  virtual void OnInitDialog() {}
  // A button (or another control that commands) was used.
  virtual void OnCommand(std::int32_t controlId) = 0;

  std::u16string GetItemText(std::int32_t controlId) const;
  void SetItemText(std::int32_t controlId, std::u16string text);
  // The selected entry of a list (-1: none).
  std::int32_t GetSelection(std::int32_t controlId) const;
  void SetSelection(std::int32_t controlId, std::int32_t index) { selections_[controlId] = index; }
  // Controls are shown until hidden.
  bool IsItemShown(std::int32_t controlId) const { return !hidden_.contains(controlId); }
  void ShowItem(std::int32_t controlId, bool show);
  void EndDialog(int result) { result_ = result; }
  bool HasEnded() const { return result_.has_value(); }
  int Result() const { return result_.value_or(IDCANCEL); }

 private:
  std::map<std::int32_t, std::u16string> texts_;
  std::map<std::int32_t, std::int32_t> selections_;
  std::set<std::int32_t> hidden_;
  std::optional<int> result_;
};

class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // Shows the dialog until it has ended or the user closed it (which counts as IDCANCEL).
  virtual void Present(ModalDialog& dialog) = 0;
};

// Initialises and presents the dialog; answers its result (IDCANCEL when nobody ended it).
int DoModal(ModalDialog& dialog);

// Installs the presenter of every dialog (null: none); answers the one it replaced.
std::shared_ptr<DialogPresenter> InstallDialogPresenter(std::shared_ptr<DialogPresenter> presenter);

}  // namespace quillon::platform
