#pragma once
// Message boxes on the screen: each box a small dialog window of ours (X11TopLevel.h), on a
// display connection of its own, titled with the caption and centred over the top-level window
// that holds the request's owner (X11TopLevel.h; else the screen), its text above the buttons of its type with the default one framed. A
// press and release on one button answers it; Enter answers the default button; Escape or the
// window manager's close answers Cancel where the box has one, or OK when OK is its only button.
// ShowThen returns at once: the box is served by PumpModals (X11Modals.h) on the GUI thread, which
// answers through the callback. Show waits instead, serving the box itself. A box whose window
// goes without an answer answers as Escape would, else nullopt (the default route then takes the
// default); so does one ended unanswered (the last editor closed). Any thread but the audio
// thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gui/MessageBox.h"

namespace quillon::platform {

class X11MessageBoxWindow final : public MessageBoxSink {
 public:
  // Nullopt when no display is reachable.
  std::optional<int> Show(const MessageBoxRequest& request) override;
  void ShowThen(const MessageBoxRequest& request, MessageBoxAnswer answered) override;

  // A box on the screen now, for a test playing the user: its window and each button's answer
  // and rect in the window.
  struct OnScreen {
    unsigned long window = 0;
    std::vector<std::pair<int, RECT>> buttons;
  };
  std::vector<OnScreen> Shown() const;

  // What the boxes of one window share with it (they may outlive it).
  struct Screen {
    std::mutex mutex;
    std::vector<OnScreen> shown;
  };

 private:
  std::shared_ptr<Screen> screen_ = std::make_shared<Screen>();
};

// The label of a button by its answer ("OK", "Cancel", ...).
std::u16string ButtonLabel(int answer);

}  // namespace quillon::platform
