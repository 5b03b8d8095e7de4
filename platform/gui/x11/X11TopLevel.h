#pragma once
// A titled window of ours on the screen, beside the host's (a module's panel opened from the
// editor): a child of the root on a display connection of its own, placed by the window manager,
// whose close request becomes WmClose. Its connection is pumped by the caller. GUI thread.

#include <memory>
#include <string>

#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

// Null, with the reason in `why`, when no display is reachable. The size is bounded by the
// screen's.
std::unique_ptr<X11Window> OpenX11TopLevel(const std::u16string& title, std::int32_t width,
                                           std::int32_t height, WindowHandler& handler,
                                           std::string& why);

}  // namespace quillon::platform
