#pragma once
// The window a host hands to an editor (an X11 window id on Linux), wrapped as the parent of the
// editor's own window. Nothing drives the editor but the host's idle calls, so they pump it:
// pending input becomes handler calls, due window timers fire and invalid areas are painted.
// GUI thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/Window.h"

namespace quillon::platform {

class HostWindow : public Window {
 public:
  using Window::Window;
  // Reads what is pending without blocking, then paints.
  virtual void PumpEvents() = 0;
};

// The host's window `id` on a display connection of our own; null, with the reason in `why`,
// when no display is reachable or no such window exists there.
std::unique_ptr<HostWindow> OpenHostWindow(std::uintptr_t id, std::string& why);

}  // namespace quillon::platform
