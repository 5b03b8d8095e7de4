#pragma once
// Titled windows of ours on the screen, each a child of the root on a display connection of its
// own, that the window manager frames as a well-behaved client's: WM_NAME and _NET_WM_NAME (UTF-8)
// say the title, WM_CLASS the class, and the window manager's close request becomes WmClose.
// - A top (a module's panel opened from the editor) stands beside the host's, placed by the window
//   manager, sized by the user.
// - A dialog (a message box, a dialog, the file dialog) says it is one (_NET_WM_WINDOW_TYPE), keeps
//   its size, belongs to its owner (WM_TRANSIENT_FOR: the window manager keeps it above it) and
//   comes up centred over it; without an owner that still exists, centred on the screen. Its
//   owner is the top-level window that holds the window it was opened over (an editor's), looked
//   up when it shows and again as it is served: hosts embed the window they gave the editor into
//   a frame of theirs, or replace it, after the editor opened.
// Their connections are pumped by the caller. GUI thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/x11/X11Window.h"

struct _XDisplay;

namespace quillon::platform {

// Null, with the reason in `why`, when no display is reachable. The size is bounded by the
// screen's.
std::unique_ptr<X11Window> OpenX11TopLevel(const std::u16string& title, std::int32_t width,
                                           std::int32_t height, WindowHandler& handler,
                                           std::string& why);

// A dialog of the size (bounded by the screen's) over the top-level window that holds `over` now
// (0: none).
std::unique_ptr<X11Window> OpenX11Dialog(const std::shared_ptr<X11Connection>& connection,
                                         const std::u16string& title, std::int32_t width,
                                         std::int32_t height, unsigned long over,
                                         WindowHandler& handler);
// Keeps a dialog OpenX11Dialog opened over the top-level window that holds `over` now: when that is
// another one than the dialog belongs to, the dialog belongs to it from now on and comes centred
// over it. Nothing while `over` is in no window on the screen. The dialog's pump.
void KeepX11DialogOver(X11Window& dialog, unsigned long over);

// The top-level window that holds `window`: the nearest of it and its ancestors that a window
// manager manages (WM_STATE), else its ancestor just below the root; 0 when it does not exist or
// is the root.
unsigned long X11TopLevelOf(_XDisplay* display, unsigned long window);

}  // namespace quillon::platform
