/*
 * Keeps a dialog's control state in maps keyed by control id, and runs dialogs through one
 * process-wide presenter. DoModal and ShowDialog both pick the presenter, initialise the dialog,
 * then present it; without a presenter the result is IDCANCEL unless OnInitDialog has already
 * ended the dialog.
 */
#include "platform/gui/ModalDialog.h"

#include <mutex>
#include <utility>

namespace quillon::platform {
namespace {

struct Presenter {
  std::mutex mutex;
  std::shared_ptr<DialogPresenter> presenter;
};

Presenter& ThePresenter() {
  static Presenter presenter;
  return presenter;
}

// Hands out a shared copy, so the mutex isn't held while a dialog runs and a presenter replaced
// meanwhile stays alive for the call using it.
std::shared_ptr<DialogPresenter> CurrentPresenter() {
  std::lock_guard lock(ThePresenter().mutex);
  return ThePresenter().presenter;
}

}  // namespace

std::u16string ModalDialog::GetItemText(std::int32_t controlId) const {
  const auto it = texts_.find(controlId);
  return it != texts_.end() ? it->second : std::u16string();
}

void ModalDialog::SetItemText(std::int32_t controlId, std::u16string text) {
  texts_[controlId] = std::move(text);
}

std::int32_t ModalDialog::GetSelection(std::int32_t controlId) const {
  const auto it = selections_.find(controlId);
  return it != selections_.end() ? it->second : -1;
}

// The reference leads into the map or to one shared empty list, so a later SetListItems for the
// same id changes what the caller sees.
const std::vector<std::u16string>& ModalDialog::GetListItems(std::int32_t controlId) const {
  static const std::vector<std::u16string> kNone;
  const auto it = lists_.find(controlId);
  return it != lists_.end() ? it->second : kNone;
}

void ModalDialog::SetListItems(std::int32_t controlId, std::vector<std::u16string> items) {
  lists_[controlId] = std::move(items);
}

std::pair<std::int32_t, std::int32_t> ModalDialog::GetRange(std::int32_t controlId) const {
  const auto it = ranges_.find(controlId);
  return it != ranges_.end() ? it->second : std::pair<std::int32_t, std::int32_t>{0, 100};
}

void ModalDialog::SetRange(std::int32_t controlId, std::int32_t low, std::int32_t high) {
  ranges_[controlId] = {low, high};
}

void ModalDialog::ShowItem(std::int32_t controlId, bool show) {
  if (show)
    hidden_.erase(controlId);
  else
    hidden_.insert(controlId);
}

int DoModal(ModalDialog& dialog) {
  // Taken before OnInitDialog, so a presenter installed during initialisation serves only later
  // dialogs.
  const std::shared_ptr<DialogPresenter> presenter = CurrentPresenter();
  dialog.OnInitDialog();
  if (presenter) presenter->Present(dialog);
  return dialog.Result();
}

void ShowDialog(std::shared_ptr<ModalDialog> dialog, std::function<void(ModalDialog&)> ended) {
  const std::shared_ptr<DialogPresenter> presenter = CurrentPresenter();
  dialog->OnInitDialog();
  // Lets a presenter call its callback unconditionally, since calling an empty std::function
  // throws.
  auto then = [ended = std::move(ended)](ModalDialog& d) {
    if (ended) ended(d);
  };
  if (presenter)
    presenter->PresentThen(std::move(dialog), std::move(then));
  else
    then(*dialog);
}

std::shared_ptr<DialogPresenter> InstallDialogPresenter(
    std::shared_ptr<DialogPresenter> presenter) {
  std::lock_guard lock(ThePresenter().mutex);
  // The old presenter leaves through the return value, so its destructor can't run under the
  // mutex.
  return std::exchange(ThePresenter().presenter, std::move(presenter));
}

}  // namespace quillon::platform
