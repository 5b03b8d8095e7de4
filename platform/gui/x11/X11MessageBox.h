#pragma once
// Message boxes on the screen: each box a small top-level window of ours, on a display connection
// of its own (so any thread but the audio thread may show one), centred on the screen, titled
// with the caption, its text above the buttons of its type with the default one framed. A press
// and release on one button answers it; Enter answers the default button; Escape or the window
// manager's close answers Cancel where the box has one, or OK when OK is its only button. Show
// waits, reading the box's events, until it is answered (a box whose window goes without an
// answer answers as Escape would, else nullopt: the default route then takes the default).

#include <cstdint>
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

  // A box on the screen now, for a test playing the user: its window and each button's answer
  // and rect in the window.
  struct OnScreen {
    unsigned long window = 0;
    std::vector<std::pair<int, RECT>> buttons;
  };
  std::vector<OnScreen> Shown() const;

 private:
  mutable std::mutex mutex_;
  std::vector<OnScreen> shown_;
};

// The label of a button by its answer ("OK", "Cancel", ...).
std::u16string ButtonLabel(int answer);

}  // namespace quillon::platform
