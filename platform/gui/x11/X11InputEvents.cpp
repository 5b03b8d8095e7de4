/*
 * Sorts X events by type alone: a type that InputTime reads a time from is input to IsInput too.
 */
#include "platform/gui/x11/X11InputEvents.h"

#include <X11/Xlib.h>

#include <cstdint>

namespace quillon::platform {

std::optional<unsigned long> InputTime(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
      return event.xkey.time;
    case ButtonPress:
    case ButtonRelease:
      return event.xbutton.time;
    case MotionNotify:
      return event.xmotion.time;
    case EnterNotify:
    case LeaveNotify:
      return event.xcrossing.time;
    default:
      return std::nullopt;
  }
}

bool IsInput(const XEvent& event) {
  // Tests that a time is there, not its value: 0 counts.
  return InputTime(event) || event.type == FocusIn || event.type == FocusOut;
}

bool EarlierTime(unsigned long a, unsigned long b) {
  // Cut to 32 bits, the difference wraps: 0xFFFFFFF0 against 0x10 gives -32, so earlier; equal
  // times give false.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)) <
         0;
}

}  // namespace quillon::platform
