#include "platform/gui/x11/X11InputMethodBound.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/x11/X11Connection.h"

namespace quillon::platform {

namespace {

// How often the watch repeats its messages while the call still waits (Xlib may wait again, for
// the next part of the exchange).
constexpr std::chrono::milliseconds kRepeat{20};
// The watch's own connection opens this long before the bound, so that the wait ends at it even
// on a loaded machine.
constexpr std::chrono::milliseconds kPrepare{200};

// The answer to a conversion of the server's selection, as the server gave it: both of those its
// first exchange asks for are there, whichever Xlib waits for.
void AnswerConversions(Display* display, ::Window window,
                       const X11InputMethodProbe::Answers& answers) {
  XEvent e{};
  e.xselection.type = SelectionNotify;
  e.xselection.requestor = window;
  e.xselection.selection = XInternAtom(display, answers.server.c_str(), False);
  for (const auto& [target, value] :
       {std::pair{"LOCALES", &answers.locales}, std::pair{"TRANSPORT", &answers.transport}}) {
    const Atom atom = XInternAtom(display, target, False);
    XChangeProperty(display, window, atom, atom, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value->data()),
                    static_cast<int>(value->size()));
    e.xselection.target = e.xselection.property = atom;
  }
  XSendEvent(display, window, False, NoEventMask, &e);
}

// What ends each of Xlib's waits in its input-method code: while a method opens, the answer to a
// conversion of the server's selection; the server's answer to a connection (no window), and a
// message whose data is in a property that is not there.
void EndWaits(Display* display, ::Window window,
              const std::optional<X11InputMethodProbe::Answers>& opening) {
  if (opening) AnswerConversions(display, window, *opening);
  XEvent m{};
  m.xclient.type = ClientMessage;
  m.xclient.window = window;
  m.xclient.format = 32;
  m.xclient.message_type = XInternAtom(display, "_XIM_XCONNECT", False);
  XSendEvent(display, window, False, NoEventMask, &m);
  m.xclient.message_type = XInternAtom(display, "_XIM_PROTOCOL", False);
  m.xclient.data.l[0] = 1;
  m.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "QUILLON_NO_DATA", False));
  XSendEvent(display, window, False, NoEventMask, &m);
}

}  // namespace

std::vector<unsigned long> InputMethodWindows(_XDisplay* display, unsigned long base,
                                              unsigned long mask) {
  std::vector<unsigned long> found;
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return found;
  for (unsigned i = 0; i < count; ++i) {
    if ((children[i] & ~mask) != base) continue;
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsUnmapped &&
        a.width == 1 && a.height == 1)
      found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

// The ids of a connection's resources share the bits outside its mask.
std::vector<unsigned long> InputMethodWindows(_XDisplay* display) {
  const auto* own = reinterpret_cast<_XPrivDisplay>(display);
  return InputMethodWindows(display, own->private3, own->private4);
}

X11InputMethodBound::X11InputMethodBound(_XDisplay* display, std::chrono::milliseconds bound,
                                         const X11InputMethodProbe::Answers* opening)
    : watch_([this, bound,
              waiting = Waiting{
                  DisplayString(display), reinterpret_cast<_XPrivDisplay>(display)->private3,
                  reinterpret_cast<_XPrivDisplay>(display)->private4,
                  opening ? std::optional(*opening) : std::nullopt}] { Watch(waiting, bound); }) {}

X11InputMethodBound::~X11InputMethodBound() {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  ended_.notify_all();
  watch_.join();
}

void X11InputMethodBound::Watch(const Waiting& waiting, std::chrono::milliseconds bound) {
  const auto due = std::chrono::steady_clock::now() + bound;
  std::unique_lock lock(mutex_);
  if (ended_.wait_until(lock, due - kPrepare, [this] { return done_; })) return;
  lock.unlock();
  std::string why;
  const std::shared_ptr<X11Connection> own = X11Connection::Open(why, waiting.name.c_str());
  lock.lock();
  if (ended_.wait_until(lock, due, [this] { return done_; })) return;
  exceeded_.store(true);
  if (!own) return;
  do {
    lock.unlock();
    for (const ::Window window : InputMethodWindows(own->Display(), waiting.base, waiting.mask))
      EndWaits(own->Display(), window, waiting.opening);
    XSync(own->Display(), False);
    lock.lock();
  } while (!own->Lost() && !ended_.wait_for(lock, kRepeat, [this] { return done_; }));
}

}  // namespace quillon::platform
