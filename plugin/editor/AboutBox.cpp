#include "plugin/editor/AboutBox.h"

#include "platform/gui/MessageBox.h"

namespace quillon {

void dlg_vst_about::OnInitDialog() {
  SetItemText(kTextId, text_);
  SetItemText(kCreditId, kCredit);
}

void dlg_vst_about::OnCommand(std::int32_t controlId) {
  if (controlId == platform::IDOK) EndDialog(platform::IDOK);
}

bool AboutBoxes::Show(const std::u16string& text) {
  if (text.empty()) return false;
  std::thread thread([copy = text] {
    dlg_vst_about dialog(copy);
    platform::DoModal(dialog);
  });
  const std::lock_guard lock(mutex_);
  threads_.push_back(std::move(thread));
  return true;
}

void AboutBoxes::Join() {
  std::vector<std::thread> threads;
  {
    const std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace quillon
