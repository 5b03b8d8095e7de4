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

void ModalDialog::ShowItem(std::int32_t controlId, bool show) {
  if (show)
    hidden_.erase(controlId);
  else
    hidden_.insert(controlId);
}

int DoModal(ModalDialog& dialog) {
  std::shared_ptr<DialogPresenter> presenter;
  {
    std::lock_guard lock(ThePresenter().mutex);
    presenter = ThePresenter().presenter;
  }
  dialog.OnInitDialog();
  if (presenter) presenter->Present(dialog);
  return dialog.Result();
}

std::shared_ptr<DialogPresenter> InstallDialogPresenter(
    std::shared_ptr<DialogPresenter> presenter) {
  std::lock_guard lock(ThePresenter().mutex);
  return std::exchange(ThePresenter().presenter, std::move(presenter));
}

}  // namespace quillon::platform
