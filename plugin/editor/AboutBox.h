#pragma once
// The about dialog (template 164: 186 x 167 dialog units, no caption) as a dialog model: the
// project's about text in the read-only, centred, multi-line edit 1055, the credit line, and OK.
// AboutBoxes runs each request on a worker thread of its own, with its own copy of the text and
// speaking for the instance that asked (MessageBox.h), so the GUI thread goes on while a dialog is
// up; when it goes it ends the dialogs still up and joins their threads, so a plug-in never waits
// for a user. Dialogs are presented by the installed presenter (platform/gui/ModalDialog.h). GUI
// thread (the dialogs: their own).

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/ModalDialog.h"

namespace quillon {

class dlg_vst_about final : public platform::ModalDialog {
 public:
  static constexpr std::int32_t kTextId = 1055;
  static constexpr std::int32_t kCreditId = -1;
  static constexpr char16_t kCredit[] = u"VST Plugin Technology by Steinberg";

  explicit dlg_vst_about(std::u16string text) : text_(std::move(text)) {}

  std::u16string Caption() const override { return {}; }
  platform::DialogTemplate Template() const override;
  void OnInitDialog() override;
  void OnCommand(std::int32_t controlId) override;

 private:
  std::u16string text_;
};

class AboutBoxes {
 public:
  AboutBoxes() = default;
  AboutBoxes(const AboutBoxes&) = delete;
  AboutBoxes& operator=(const AboutBoxes&) = delete;
  ~AboutBoxes() {
    EndAll();
    Join();
  }

  // Starts a dialog showing `text` and returns at once; nothing for an empty text. Answers
  // whether a dialog was started.
  bool Show(const std::u16string& text);
  // Waits for every dialog started so far to end.
  void Join();
  // Asks every dialog still up to end, as cancelled; returns at once.
  void EndAll();

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<dlg_vst_about*> up_;  // the dialogs between their start and their end
  std::uint64_t ends_ = 0;          // EndAll calls so far
};

}  // namespace quillon
