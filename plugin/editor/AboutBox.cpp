/*
 * Lays out the about dialog and runs each one modally on its own thread. A dialog is listed under
 * the mutex while it is up, so that a request to end them all can reach it, and the threads are
 * kept until joined.
 */
#include "plugin/editor/AboutBox.h"

#include "platform/gui/MessageBox.h"

namespace quillon {

void dlg_vst_about::OnInitDialog() {
  SetItemText(kTextId, text_);
  SetItemText(kCreditId, kCredit);
}

platform::DialogTemplate dlg_vst_about::Template() const {
  using K = platform::DialogControlKind;
  platform::DialogControl text{K::edit, kTextId, {}, 7, 7, 172, 139};
  text.multiLine = text.readOnly = text.centred = true;
  platform::DialogControl ok{K::button, platform::IDOK, u"OK", 160, 151, 23, 14};
  ok.defaultButton = true;
  return {186, 167, {text, ok, {K::label, kCreditId, kCredit, 0, 159, 156, 8}}};
}

void dlg_vst_about::OnCommand(std::int32_t controlId) {
  if (controlId == platform::IDOK) EndDialog(platform::IDOK);
}

bool AboutBoxes::Show(const std::u16string& text) {
  if (text.empty()) return false;
  const std::lock_guard lock(mutex_);
  // The dialog speaks for the instance whose panel asked for it.
  std::thread thread([this, copy = text, ends = ends_, speaker = platform::CurrentSpeaker()] {
    const platform::SpeakingFor speaking(speaker);
    dlg_vst_about dialog(copy);
    {
      const std::lock_guard lock(mutex_);
      up_.push_back(&dialog);
      // If the count was 0 at Show and is 1 here, EndAll ran before this dialog was listed and
      // could not reach it.
      if (ends_ != ends) dialog.RequestEnd();  // ended before it came up
    }
    platform::DoModal(dialog);
    const std::lock_guard lock(mutex_);
    // Unlisted before the local dialog is destroyed, so EndAll meets no dangling pointer.
    std::erase(up_, &dialog);
  });
  threads_.push_back(std::move(thread));
  return true;
}

void AboutBoxes::EndAll() {
  const std::lock_guard lock(mutex_);
  ++ends_;
  for (dlg_vst_about* dialog : up_) dialog->RequestEnd();
}

void AboutBoxes::Join() {
  std::vector<std::thread> threads;
  {
    const std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  // Joined with the mutex released: each thread needs it to unlist its dialog and could otherwise
  // not finish.
  for (std::thread& thread : threads) thread.join();
}

}  // namespace quillon
