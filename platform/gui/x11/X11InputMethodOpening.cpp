#include "platform/gui/x11/X11InputMethodOpening.h"

#include <algorithm>
#include <mutex>
#include <vector>

// After the standard headers: it defines min and max.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace quillon::platform {

namespace {

using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// The connections with an opening now: Xlib's converter of a selection's answer is per connection
// and takes no data of ours. Changed and read with the connection locked, then this.
struct Opening {
  Display* display;
  Atom selection;
  WireToEvent previous;
};
std::mutex gMutex;
std::vector<Opening> gOpenings;

// Converts as before; false (Xlib queues nothing) for the X server's refusal of a conversion of
// the selection.
Bool Convert(Display* display, XEvent* to, xEvent* wire) {
  Opening opening{};
  {
    const std::lock_guard lock(gMutex);
    const auto it = std::find_if(gOpenings.begin(), gOpenings.end(),
                                 [&](const Opening& o) { return o.display == display; });
    if (it == gOpenings.end()) return _XWireToEvent(display, to, wire);
    opening = *it;
  }
  if (!opening.previous(display, to, wire)) return False;
  const XSelectionEvent& e = to->xselection;
  return e.type != SelectionNotify || e.send_event || e.property != None ||
         e.selection != opening.selection;
}

}  // namespace

X11InputMethodOpening::X11InputMethodOpening(_XDisplay* display, const std::string& selection)
    : display_(display) {
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  LockDisplay(display);
  {
    const std::lock_guard lock(gMutex);
    gOpenings.push_back({display, atom, display->event_vec[SelectionNotify]});
  }
  display->event_vec[SelectionNotify] = Convert;
  UnlockDisplay(display);
}

X11InputMethodOpening::~X11InputMethodOpening() {
  LockDisplay(display_);
  {
    const std::lock_guard lock(gMutex);
    const auto it = std::find_if(gOpenings.begin(), gOpenings.end(),
                                 [&](const Opening& o) { return o.display == display_; });
    display_->event_vec[SelectionNotify] = it->previous;
    gOpenings.erase(it);
  }
  UnlockDisplay(display_);
}

}  // namespace quillon::platform
