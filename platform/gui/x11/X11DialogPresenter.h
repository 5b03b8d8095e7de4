#pragma once
// Modal dialogs on the screen: each dialog a top-level window of ours on a display connection of
// its own (so the about box may run on a thread of its own), centred on the screen, titled with
// the dialog's caption, drawn and answered by a DialogFace. Present waits, reading the window's
// events, in waits of at most kWaitMs, until the dialog ends; it also ends the dialog, as
// cancelled, when its owner asks (ModalDialog::RequestEnd), when EndAll was called (the last
// editor closed), when its window goes, and when no display is reachable. Present: any thread
// but the audio thread; EndAll and Shown: any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gui/ModalDialog.h"

namespace quillon::platform {

class X11DialogPresenter final : public DialogPresenter {
 public:
  static constexpr int kWaitMs = 50;

  void Present(ModalDialog& dialog) override;
  // Ends every dialog up now or presented later, as cancelled.
  void EndAll() { ended_ = true; }

  // A dialog on the screen now, for a test playing the user: its window, caption and each
  // control's rect in the window.
  struct OnScreen {
    unsigned long window = 0;
    std::u16string caption;
    std::vector<std::pair<std::int32_t, RECT>> controls;
  };
  std::vector<OnScreen> Shown() const;

 private:
  std::atomic<bool> ended_{false};
  mutable std::mutex mutex_;
  std::vector<OnScreen> shown_;
};

}  // namespace quillon::platform
