#pragma once
// Modal dialogs as models: a dialog keeps the texts of its controls by control id and reacts to
// its buttons; a presenter (a window backend, or a test playing the user) shows it, types into
// its controls and presses its buttons until the dialog ends. Without a presenter nobody can
// answer, so a dialog ends at once with IDCANCEL. The thread that runs the dialog (RequestEnd:
// any thread).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/DialogTemplate.h"
#include "platform/gui/MessageBox.h"

namespace quillon::platform {

class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  virtual std::u16string Caption() const = 0;
  // The controls a presenter lays out (none: a dialog only keys can answer).
  virtual DialogTemplate Template() const { return {}; }
  // Once, before the dialog is shown.
  virtual void OnInitDialog() {}
  // A button (or another control that commands) was used.
  virtual void OnCommand(std::int32_t controlId) = 0;
  // An entry of a list was double-clicked (or Enter pressed on it).
  virtual void OnDoubleClick(std::int32_t /*controlId*/) {}

  std::u16string GetItemText(std::int32_t controlId) const;
  void SetItemText(std::int32_t controlId, std::u16string text);
  // The selected entry of a list (-1: none).
  std::int32_t GetSelection(std::int32_t controlId) const;
  void SetSelection(std::int32_t controlId, std::int32_t index) { selections_[controlId] = index; }
  // The entries of a list.
  const std::vector<std::u16string>& GetListItems(std::int32_t controlId) const;
  void SetListItems(std::int32_t controlId, std::vector<std::u16string> items);
  // The range a spin steps its edit's number in (0..100 until set).
  std::pair<std::int32_t, std::int32_t> GetRange(std::int32_t controlId) const;
  void SetRange(std::int32_t controlId, std::int32_t low, std::int32_t high);
  // Controls are shown until hidden.
  bool IsItemShown(std::int32_t controlId) const { return !hidden_.contains(controlId); }
  void ShowItem(std::int32_t controlId, bool show);
  void EndDialog(int result) { result_ = result; }
  bool HasEnded() const { return result_.has_value(); }
  int Result() const { return result_.value_or(IDCANCEL); }
  // Asks whoever presents the dialog to end it as cancelled (its owner went away). Any thread.
  void RequestEnd() { endRequested_ = true; }
  bool EndRequested() const { return endRequested_; }

 private:
  std::map<std::int32_t, std::u16string> texts_;
  std::map<std::int32_t, std::int32_t> selections_;
  std::set<std::int32_t> hidden_;
  std::map<std::int32_t, std::vector<std::u16string>> lists_;
  std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> ranges_;
  std::optional<int> result_;
  std::atomic<bool> endRequested_{false};
};

class DialogPresenter {
 public:
  virtual ~DialogPresenter() = default;
  // Shows the dialog until it has ended or the user closed it (which counts as IDCANCEL).
  virtual void Present(ModalDialog& dialog) = 0;
  // Shows the dialog and calls `ended` once it has ended, at once or later. By default Present,
  // then `ended`.
  virtual void PresentThen(std::shared_ptr<ModalDialog> dialog,
                           std::function<void(ModalDialog&)> ended) {
    Present(*dialog);
    ended(*dialog);
  }
};

// Initialises and presents the dialog, waiting until it has ended; answers its result (IDCANCEL
// when nobody ended it). For a thread of its own: the GUI thread uses ShowDialog.
int DoModal(ModalDialog& dialog);

// Initialises and presents the dialog without waiting for it; `ended`, when given, gets it once it
// has ended (read its Result()), on the GUI thread. The presenter keeps the dialog until then.
void ShowDialog(std::shared_ptr<ModalDialog> dialog, std::function<void(ModalDialog&)> ended = {});

// Installs the presenter of every dialog (null: none); answers the one it replaced.
std::shared_ptr<DialogPresenter> InstallDialogPresenter(std::shared_ptr<DialogPresenter> presenter);

}  // namespace quillon::platform
