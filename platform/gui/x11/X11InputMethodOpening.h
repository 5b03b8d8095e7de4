#pragma once
// While a server's method opens on a display connection (Xlib's XOpenIM). Xlib frees memory twice,
// which ends the process, when the second of the two selection conversions its opening asks the
// server (its locales, then its transport) comes back refused; the X server refuses it by itself
// the moment the server has gone, inside Xlib's opening, before any code of ours runs. While this
// lives, a refused conversion of the server's selection read from the connection is dropped
// before Xlib sees it: Xlib waits on, and the bound on the opening (X11InputMethodBound.h)
// answers as the server answered our probe, after which the opening fails at the server's window
// as at a silent server's. GUI thread of the connection.

#include <string>

struct _XDisplay;

namespace quillon::platform {

class X11InputMethodOpening {
 public:
  // `selection`: the server's, "@server=NAME".
  X11InputMethodOpening(_XDisplay* display, const std::string& selection);
  ~X11InputMethodOpening();
  X11InputMethodOpening(const X11InputMethodOpening&) = delete;
  X11InputMethodOpening& operator=(const X11InputMethodOpening&) = delete;

 private:
  _XDisplay* display_;
};

}  // namespace quillon::platform
