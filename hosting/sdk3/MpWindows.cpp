/*
 * Gives a plug-in library small child windows on its own X11 connection, driven by messages to a
 * window procedure. One shared state holds the classes, window records, timers and the connection.
 * Creating a window needs a registered class and opens the connection if none is open. From then
 * on the pump turns X events and due timers into procedure calls, and the connection closes once
 * no window record is left. Procedures may create, move or destroy windows while they run, so code
 * that continues after such a call looks records up again or erases them by key.
 */
#include "hosting/sdk3/MpWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace quillon::qnsdk {

namespace {

struct WindowClass {
  std::uint32_t style = 0;
  MpWindowProc procedure = nullptr;
};

// Identified by window and id together, so two windows may use the same id. Due times are
// steady-clock milliseconds, unaffected by changes to the system time.
struct Timer {
  std::uintptr_t window = 0;
  std::uint32_t id = 0;
  std::int32_t intervalMs = 1;
  std::int64_t dueMs = 0;
};

// Procedure and style are copied from the class at creation, so a window keeps working after its
// class is unregistered.
struct WindowRecord {
  MpWindowProc procedure = nullptr;
  std::uint32_t classStyle = 0;
  void* data = nullptr;
};

// The library's window state; one GUI thread.
struct Windows {
  std::map<std::string, WindowClass> classes;
  std::int32_t registrations = 0;
  std::map<std::uintptr_t, WindowRecord> windows;
  std::vector<Timer> timers;
  Display* display = nullptr;
  Atom protocols = None, deleteWindow = None;
  // The window holding the pointer grab, or 0 for none.
  std::uintptr_t capture = 0;
  bool pumping = false;
};

Windows& State() {
  static Windows state;
  return state;
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<Timer>::iterator FindTimer(std::uintptr_t window, std::uint32_t id) {
  auto& timers = State().timers;
  return std::find_if(timers.begin(), timers.end(),
                      [&](const Timer& t) { return t.window == window && t.id == id; });
}

// StructureNotifyMask brings the DestroyNotify by which a window destroyed from outside is
// noticed. Client messages need no mask.
constexpr long kEvents =
    ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;

bool badRequest = false;
int CountError(Display*, XErrorEvent*) {
  badRequest = true;
  return 0;
}

// Runs requests and waits for the server's answer under an error handler of our own, so that a
// window the host destroyed under ours (or a wrong parent id) is no fatal X error; the handler
// that was there is put back at once. False when the server refused a request.
template <class Requests>
bool Checked(Display* display, Requests requests) {
  badRequest = false;
  const auto previous = XSetErrorHandler(&CountError);
  requests();
  // Errors arrive asynchronously; without this wait they would reach the previous handler after it
  // is put back.
  XSync(display, False);
  XSetErrorHandler(previous);
  return !badRequest;
}

// The id comes from outside, so it may name nothing; the attribute request then fails and the
// answer is false.
bool IsWindow(Display* display, Window window) {
  bool found = false;
  XWindowAttributes attributes;
  const bool answered =
      Checked(display, [&] { found = XGetWindowAttributes(display, window, &attributes) != 0; });
  return answered && found;
}

void CloseDisplayWhenUnused() {
  Windows& s = State();
  if (!s.windows.empty() || !s.display) return;
  XCloseDisplay(s.display);
  s.display = nullptr;
  // Atoms belong to the server that issued them, so they are fetched afresh with the next
  // connection.
  s.protocols = s.deleteWindow = None;
}

bool OpenDisplay() {
  Windows& s = State();
  if (s.display) return true;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) return false;
  s.protocols = XInternAtom(s.display, "WM_PROTOCOLS", False);
  s.deleteWindow = XInternAtom(s.display, "WM_DELETE_WINDOW", False);
  return true;
}

// The window went without DestroyMpWindow (the host destroyed it or its parent): the procedure
// hears of it as of any destroy, and the record goes.
void Forget(std::uintptr_t window) {
  Windows& s = State();
  const auto it = s.windows.find(window);
  if (it == s.windows.end()) return;
  // The record is still present during the call, so the procedure can fetch its window data.
  // Erasing by key afterwards stays valid even if the procedure changed the map.
  if (it->second.procedure) it->second.procedure(window, kWmDestroy, 0, 0, 0);
  if (s.capture == window) s.capture = 0;
  s.windows.erase(window);
  // The connection stays open here because the pump may still be reading from it; the pump closes
  // it at its end.
  std::erase_if(s.timers, [&](const Timer& t) { return t.window == window; });
}

void Dispatch(const XEvent& event) {
  Windows& s = State();
  const auto it = s.windows.find(event.xany.window);
  // Events still queued for a window that DestroyMpWindow removed end here, its own DestroyNotify
  // among them.
  if (it == s.windows.end() || !it->second.procedure) return;
  const MpWindowProc procedure = it->second.procedure;
  const std::uintptr_t window = event.xany.window;
  switch (event.type) {
    case Expose:
      // An exposure may come as several rectangles with counts such as 2, 1, 0. Painting at 0
      // repaints once for the whole series.
      if (event.xexpose.count == 0) procedure(window, kWmPaint, 0, 0, 0);
      break;
    case ButtonPress:
      if (event.xbutton.button == Button1)
        procedure(window, kWmLButtonDown, kMkLButton, event.xbutton.x, event.xbutton.y);
      break;
    case ButtonRelease:
      if (event.xbutton.button == Button1)
        procedure(window, kWmLButtonUp, 0, event.xbutton.x, event.xbutton.y);
      break;
    case MotionNotify:
      procedure(window, kWmMouseMove, (event.xmotion.state & Button1Mask) ? kMkLButton : 0,
                event.xmotion.x, event.xmotion.y);
      break;
    case ClientMessage:
      if (event.xclient.message_type == s.protocols && event.xclient.format == 32 &&
          static_cast<Atom>(event.xclient.data.l[0]) == s.deleteWindow)
        procedure(window, kWmClose, 0, 0, 0);
      break;
    case DestroyNotify:
      // The two ids are equal when the window reports its own end, not that of a child.
      if (event.xdestroywindow.window == event.xdestroywindow.event) Forget(window);
      break;
    default:
      break;
  }
}

}  // namespace

void MpPixels::Fill(const MpRect& rect, std::uint32_t colour) {
  // Right and bottom are exclusive. A rectangle from -5 to 10 on pixels 8 wide fills columns 0 to
  // 7, and one wholly outside or inverted fills nothing.
  const std::int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, height);
  const std::int32_t left = std::max(rect.left, 0), right = std::min(rect.right, width);
  for (std::int32_t y = top; y < bottom; ++y)
    for (std::int32_t x = left; x < right; ++x) Row(y)[x] = colour;
}

bool RegisterMpWindowClass(const std::string& name, std::uint32_t style, MpWindowProc procedure) {
  Windows& s = State();
  // An existing entry is not overwritten, so the first registration of a name stands until it is
  // unregistered.
  if (!s.classes.emplace(name, WindowClass{style, procedure}).second) return false;
  ++s.registrations;
  return true;
}

bool UnregisterMpWindowClass(const std::string& name) { return State().classes.erase(name) > 0; }

bool IsMpWindowClassRegistered(const std::string& name) { return State().classes.contains(name); }

// Counts successful registrations; unregistering does not lower it.
std::int32_t MpWindowClassRegistrations() { return State().registrations; }

std::uintptr_t CreateMpChildWindow(const std::string& className, std::uint32_t style,
                                   const MpRect& rect, std::uintptr_t parent) {
  Windows& s = State();
  const auto found = s.classes.find(className);
  if (found == s.classes.end() || parent == 0) return 0;
  if (!OpenDisplay() || !IsWindow(s.display, parent)) {
    // Closes a connection opened just for this attempt; one that other windows use stays open.
    CloseDisplayWhenUnused();
    return 0;
  }
  // X refuses a width or height of 0, so an empty rectangle becomes one pixel.
  const unsigned width = static_cast<unsigned>(std::max(rect.right - rect.left, 1));
  const unsigned height = static_cast<unsigned>(std::max(rect.bottom - rect.top, 1));
  Window window = 0;
  const bool made = Checked(s.display, [&] {
    window = XCreateSimpleWindow(s.display, parent, rect.left, rect.top, width, height, 0, 0, 0);
    // Events are selected before the window is mapped, so that its first exposure is not missed.
    XSelectInput(s.display, window, kEvents);
    XSetWMProtocols(s.display, window, &s.deleteWindow, 1);
    if (style & kWsVisible) XMapWindow(s.display, window);
  });
  if (!made) {
    CloseDisplayWhenUnused();
    return 0;
  }
  // Recorded after the server accepted every request. Events wait in the queue until a pump, so
  // none is dispatched before the record exists.
  s.windows[window] = {found->second.procedure, found->second.style, nullptr};
  return window;
}

void DestroyMpWindow(std::uintptr_t window) {
  Windows& s = State();
  const auto it = s.windows.find(window);
  if (it == s.windows.end()) return;
  // While the procedure runs, the record keeps its data reachable and the connection open, even if
  // the procedure destroys the other windows.
  if (it->second.procedure) it->second.procedure(window, kWmDestroy, 0, 0, 0);
  if (s.capture == window) ReleaseMpPointer();
  s.windows.erase(window);
  std::erase_if(s.timers, [&](const Timer& t) { return t.window == window; });
  // The parent may have taken the window with it already; the checked request turns that error
  // into a result that is ignored here.
  Checked(s.display, [&] { XDestroyWindow(s.display, window); });
  CloseDisplayWhenUnused();
}

void MoveMpWindow(std::uintptr_t window, const MpRect& rect) {
  Windows& s = State();
  const auto it = s.windows.find(window);
  if (it == s.windows.end()) return;
  const bool moved = Checked(s.display, [&] {
    XMoveResizeWindow(s.display, window, rect.left, rect.top,
                      static_cast<unsigned>(std::max(rect.right - rect.left, 1)),
                      static_cast<unsigned>(std::max(rect.bottom - rect.top, 1)));
  });
  // The paint goes straight to the procedure, without waiting for a pump, and is sent for a plain
  // move as well.
  if (moved && (it->second.classStyle & kCsRedrawOnResize) && it->second.procedure)
    it->second.procedure(window, kWmPaint, 0, 0, 0);
}

void SetMpWindowData(std::uintptr_t window, void* data) {
  const auto it = State().windows.find(window);
  if (it != State().windows.end()) it->second.data = data;
}

void* GetMpWindowData(std::uintptr_t window) {
  const auto it = State().windows.find(window);
  return it == State().windows.end() ? nullptr : it->second.data;
}

// The data must hold width times height values, because the image reads the caller's memory
// directly without a copy.
void PutMpPixels(std::uintptr_t window, const MpPixels& pixels) {
  Windows& s = State();
  if (!s.windows.contains(window) || pixels.width < 1 || pixels.height < 1) return;
  const int screen = DefaultScreen(s.display);
  XImage* image = XCreateImage(
      s.display, DefaultVisual(s.display, screen),
      static_cast<unsigned>(DefaultDepth(s.display, screen)), ZPixmap, 0,
      reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels.data.data())),
      static_cast<unsigned>(pixels.width), static_cast<unsigned>(pixels.height), 32, 0);
  if (!image) return;
  Checked(s.display, [&] {
    XPutImage(s.display, window, DefaultGC(s.display, screen), image, 0, 0, 0, 0,
              static_cast<unsigned>(pixels.width), static_cast<unsigned>(pixels.height));
  });
  // XDestroyImage would otherwise free this memory, which the vector owns.
  image->data = nullptr;  // the pixels are the caller's
  XDestroyImage(image);
}

void CaptureMpPointer(std::uintptr_t window) {
  Windows& s = State();
  if (!s.windows.contains(window)) return;
  // Starting from a failure value means a request that never got an answer does not count as a
  // grab.
  int grab = GrabNotViewable;
  const bool answered = Checked(s.display, [&] {
    // With owner events off, moves and releases are reported relative to this window even when the
    // pointer is outside it.
    grab = XGrabPointer(s.display, window, False, ButtonReleaseMask | PointerMotionMask,
                        GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  });
  if (answered && grab == GrabSuccess) s.capture = window;
}

void ReleaseMpPointer() {
  Windows& s = State();
  if (!s.capture) return;
  // Cleared whatever the server answers, so a second release does nothing.
  s.capture = 0;
  Checked(s.display, [&] { XUngrabPointer(s.display, CurrentTime); });
}

std::uintptr_t MpPointerCapture() { return State().capture; }

bool SetMpTimer(std::uintptr_t window, std::uint32_t id, std::int32_t intervalMs) {
  Windows& s = State();
  if (!s.windows.contains(window)) return false;
  const std::int32_t interval = std::max(intervalMs, 1);
  const Timer timer{window, id, interval, NowMs() + interval};
  const auto it = FindTimer(window, id);
  // Restarting replaces the old entry, so a window never has two timers of one id and the wait
  // begins anew.
  if (it != s.timers.end())
    *it = timer;
  else
    s.timers.push_back(timer);
  return true;
}

bool KillMpTimer(std::uintptr_t window, std::uint32_t id) {
  auto& timers = State().timers;
  const auto it = FindTimer(window, id);
  if (it == timers.end()) return false;
  timers.erase(it);
  return true;
}

void PumpMpWindowMessages() {
  Windows& s = State();
  if (s.pumping) return;  // a procedure that repaints inside a message
  s.pumping = true;
  // The connection is tested on each round because a procedure may destroy the last window and so
  // close it.
  while (s.display && XPending(s.display) > 0) {
    XEvent event;
    XNextEvent(s.display, &event);
    Dispatch(event);
  }
  // The due timers are taken first: a message may set, kill or destroy.
  const std::int64_t now = NowMs();
  std::vector<Timer> due;
  for (Timer& t : s.timers)
    if (t.dueMs <= now) {
      due.push_back(t);
      // Counted from now, not from the missed time: a 20 ms timer due at 100 and pumped at 170
      // sends one message and is next due at 190.
      t.dueMs = now + t.intervalMs;
    }
  for (const Timer& t : due) {
    const auto window = s.windows.find(t.window);
    // An earlier timer message in this loop may have killed this timer or destroyed its window, so
    // both are looked up again.
    if (FindTimer(t.window, t.id) != s.timers.end() && window != s.windows.end() &&
        window->second.procedure)
      window->second.procedure(t.window, kWmTimer, t.id, 0, 0);
  }
  CloseDisplayWhenUnused();  // the host destroyed the last window
  s.pumping = false;
}

}  // namespace quillon::qnsdk

// The library's stand-in for the process's message loop (see MpWindows.h): the host finds it by
// name. GUI thread only.
extern "C" __attribute__((visibility("default"))) void MP_PumpWindows() {
  quillon::qnsdk::PumpMpWindowMessages();
}
