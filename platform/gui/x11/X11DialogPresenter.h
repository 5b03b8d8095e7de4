#pragma once
// Modal dialogs on the screen: each dialog a dialog window of ours (X11TopLevel.h) on a display
// connection of its own, drawn and answered by a DialogFace. It is titled with the dialog's
// caption, or, without one, with the name of the plug-in instance its presenting thread speaks
// for (MessageBox.h), and comes up over that instance's editor. PresentThen returns at once: the
// dialog is served by PumpModals (X11Modals.h) on the GUI thread, which calls back once it has
// ended. Present waits instead, serving the window itself (RunModalHere) (for a thread of its
// own, or a caller that must have the answer before it returns). Either ends the dialog, as
// cancelled, when its owner asks (ModalDialog::RequestEnd), when EndAll was called (the last
// editor closed), when its window or its display goes, and when no display is reachable. Present
// and PresentThen: any thread but the audio thread; EndAll: the GUI thread; Shown: any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gui/ModalDialog.h"

namespace quillon::platform {

class X11DialogPresenter final : public DialogPresenter {
 public:
  void Present(ModalDialog& dialog) override;
  void PresentThen(std::shared_ptr<ModalDialog> dialog,
                   std::function<void(ModalDialog&)> ended) override;
  // Ends every dialog up now or presented later, as cancelled.
  void EndAll();

  // A dialog on the screen now, for a test playing the user: its window, caption and each
  // control's rect in the window.
  struct OnScreen {
    unsigned long window = 0;
    std::u16string caption;
    std::vector<std::pair<std::int32_t, RECT>> controls;
  };
  std::vector<OnScreen> Shown() const;

  // What the dialogs of one presenter share with it (they may outlive it).
  struct Screen {
    std::atomic<bool> ended{false};
    std::mutex mutex;
    std::vector<OnScreen> shown;
  };

 private:
  std::shared_ptr<Screen> screen_ = std::make_shared<Screen>();
};

}  // namespace quillon::platform
