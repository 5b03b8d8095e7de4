#include "platform/gui/x11/X11Connection.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gui/InputState.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {

// Xlib keeps one error handler per process: ours is installed while a connection of ours lives.
std::mutex gErrorsMutex;
std::map<Display*, std::uint32_t> gErrorCounts;
XErrorHandler gPreviousHandler = nullptr;

int OnXError(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    const std::lock_guard lock(gErrorsMutex);
    const auto it = gErrorCounts.find(display);
    if (it != gErrorCounts.end()) {
      ++it->second;
      return 0;
    }
    previous = gPreviousHandler;
  }
  return previous ? previous(display, event) : 0;
}

void Track(Display* display) {
  const std::lock_guard lock(gErrorsMutex);
  if (gErrorCounts.empty()) gPreviousHandler = XSetErrorHandler(OnXError);
  gErrorCounts[display] = 0;
}

void Untrack(Display* display) {
  const std::lock_guard lock(gErrorsMutex);
  gErrorCounts.erase(display);
  if (!gErrorCounts.empty()) return;
  // Put the old handler back only when nobody replaced ours in the meantime.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != OnXError) XSetErrorHandler(current);
  gPreviousHandler = nullptr;
}

}  // namespace

std::shared_ptr<X11Connection> X11Connection::Open(std::string& why) {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) {
    why = "no X display is reachable";
    return nullptr;
  }
  Track(display);
  return std::shared_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::~X11Connection() {
  XSync(display_, False);
  Untrack(display_);
  XCloseDisplay(display_);
}

bool X11Connection::WindowExists(unsigned long id) {
  if (id == 0) return false;
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, id, &attributes) != 0;
}

std::uint32_t X11Connection::ErrorCount() const {
  const std::lock_guard lock(gErrorsMutex);
  const auto it = gErrorCounts.find(display_);
  return it == gErrorCounts.end() ? 0 : it->second;
}

void X11Connection::Remove(X11Window* window) { std::erase(windows_, window); }

X11Window* X11Connection::Find(unsigned long id) const {
  for (X11Window* window : windows_)
    if (window->Id() == id) return window;
  return nullptr;
}

void X11Connection::Pump() {
  // A handler may create or destroy windows: look each one up again.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (X11Window* window = Find(event.xany.window)) window->Dispatch(event);
  }
  std::vector<unsigned long> ids;
  for (X11Window* window : windows_) ids.push_back(window->Id());
  for (unsigned long id : ids)
    if (X11Window* window = Find(id)) {
      window->DropHiddenBars();
      window->FinishPopup();
    }
  const std::uint32_t now = TickMs();
  for (unsigned long id : ids)
    if (X11Window* window = Find(id)) window->FireDueTimers(now);
  for (unsigned long id : ids)
    if (X11Window* window = Find(id)) window->UpdateNow();
  // Every request done before the host goes on (it may read the screen).
  XSync(display_, False);
}

}  // namespace quillon::platform
