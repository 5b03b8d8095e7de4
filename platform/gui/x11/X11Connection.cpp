#include "platform/gui/x11/X11Connection.h"

#include <X11/Xlib.h>
#include <poll.h>

// Weak: the plug-in still loads with an Xlib older than this call.
#pragma weak XSetIOErrorExitHandler

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "platform/gui/HeldAroundIdle.h"
#include "platform/gui/InputState.h"
#include "platform/gui/x11/X11Clipboard.h"
#include "platform/gui/x11/X11InputMethod.h"
#include "platform/gui/x11/X11KeyChecks.h"
#include "platform/gui/x11/X11Pastes.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {

// Xlib keeps one error handler and one I/O error handler per process: ours are installed while a
// connection of ours lives, and pass what happens on other connections to those they replaced.
std::mutex gErrorsMutex;
struct Tracked {
  std::uint32_t errors = 0;
  std::atomic<bool>* lost = nullptr;
};
std::map<Display*, Tracked> gTracked;
// How long a pump goes on handling what an input method's server sends back for the keys it took.
constexpr std::chrono::milliseconds kAnswersWait{25};

// Pumps on this thread, one inside another (a window's handler may pump): only the outermost one
// lets go of what the host's call holds.
thread_local int tPumps = 0;

// The editor that a press last went to, across threads: its press's server time in the high
// half, its connection's number in the low half (0: none).
std::atomic<std::uint64_t> gKeyboardOwner{0};
std::atomic<std::uint32_t> gConnectionNumbers{0};

std::uint32_t OwnerNumber(std::uint64_t owner) { return static_cast<std::uint32_t>(owner); }
std::uint32_t OwnerTime(std::uint64_t owner) { return static_cast<std::uint32_t>(owner >> 32); }
// Server times wrap around.
bool Before(std::uint32_t time, std::uint32_t than) {
  return static_cast<std::int32_t>(time - than) < 0;
}

// Looks through the queue for a key typed no later than `before`, taking nothing out of it.
struct EarlierKey {
  std::uint32_t before;
  bool found = false;
};
Bool FindEarlierKey(Display*, XEvent* event, XPointer arg) {
  auto* look = reinterpret_cast<EarlierKey*>(arg);
  if ((event->type == KeyPress || event->type == KeyRelease) &&
      !Before(look->before, static_cast<std::uint32_t>(event->xkey.time)))
    look->found = true;
  return False;
}

XErrorHandler gPreviousHandler = nullptr;
XIOErrorHandler gPreviousIOHandler = nullptr;

int OnXError(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    const std::lock_guard lock(gErrorsMutex);
    const auto it = gTracked.find(display);
    if (it != gTracked.end()) {
      ++it->second.errors;
      return 0;
    }
    previous = gPreviousHandler;
  }
  return previous ? previous(display, event) : 0;
}

// Returns on our connections: their exit handler (OnLost) then keeps the process.
int OnXIOError(Display* display) {
  XIOErrorHandler previous = nullptr;
  {
    const std::lock_guard lock(gErrorsMutex);
    const auto it = gTracked.find(display);
    if (it != gTracked.end()) {
      it->second.lost->store(true);
      return 0;
    }
    previous = gPreviousIOHandler;
  }
  return previous ? previous(display) : 0;
}

// Instead of exit(): the connection is dead, and only its own editor ends.
void OnLost(Display* display, void*) {
  const std::lock_guard lock(gErrorsMutex);
  const auto it = gTracked.find(display);
  if (it != gTracked.end()) it->second.lost->store(true);
}

void Track(Display* display, std::atomic<bool>& lost) {
  {
    const std::lock_guard lock(gErrorsMutex);
    if (gTracked.empty()) {
      gPreviousHandler = XSetErrorHandler(OnXError);
      gPreviousIOHandler = XSetIOErrorHandler(OnXIOError);
    }
    gTracked[display] = {0, &lost};
  }
  // Older Xlibs lack it (they exit on a lost display whatever we do). Not under our lock: it
  // takes the connection's, under which Xlib calls OnXError, which takes ours.
  if (XSetIOErrorExitHandler) XSetIOErrorExitHandler(display, OnLost, nullptr);
}

void Untrack(Display* display) {
  const std::lock_guard lock(gErrorsMutex);
  gTracked.erase(display);
  if (!gTracked.empty()) return;
  // Put the old handlers back only where nobody replaced ours in the meantime.
  const XErrorHandler current = XSetErrorHandler(gPreviousHandler);
  if (current != OnXError) XSetErrorHandler(current);
  const XIOErrorHandler currentIO = XSetIOErrorHandler(gPreviousIOHandler);
  if (currentIO != OnXIOError) XSetIOErrorHandler(currentIO);
  gPreviousHandler = nullptr;
  gPreviousIOHandler = nullptr;
}

}  // namespace

std::shared_ptr<X11Connection> X11Connection::Open(std::string& why, const char* name) {
  ::Display* display = XOpenDisplay(name);
  if (!display) {
    why = "no X display is reachable";
    return nullptr;
  }
  std::shared_ptr<X11Connection> connection(new X11Connection(display));
  Track(display, connection->lost_);
  return connection;
}

X11Connection::X11Connection(_XDisplay* display)
    : display_(display),
      number_(++gConnectionNumbers),
      inputMethod_(std::make_unique<X11InputMethod>(display, lost_)),
      pastes_(std::make_unique<X11Pastes>()),
      checks_(std::make_unique<X11KeyChecks>(display)) {}

X11Connection::~X11Connection() {
  checks_.reset();
  pastes_.reset();
  clipboard_.reset();
  inputMethod_.reset();
  // Its editor is gone: keys typed from now on are nobody's to refuse.
  std::uint64_t owner = gKeyboardOwner.load();
  while (OwnerNumber(owner) == number_ && !gKeyboardOwner.compare_exchange_weak(owner, 0)) {
  }
  if (!lost_) XSync(display_, False);
  Untrack(display_);
  XCloseDisplay(display_);
}

int X11Connection::Fd() const { return ConnectionNumber(display_); }

bool X11Connection::WindowExists(unsigned long id) {
  if (id == 0 || lost_) return false;
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, id, &attributes) != 0;
}

std::uint32_t X11Connection::ErrorCount() const {
  const std::lock_guard lock(gErrorsMutex);
  const auto it = gTracked.find(display_);
  return it == gTracked.end() ? 0 : it->second.errors;
}

void X11Connection::ServeEditor(unsigned long window) {
  if (!lost_) checks_->Join(window);
}

void X11Connection::Remove(X11Window* window) {
  checks_->Leave(window->Id());
  if (window == keyWindow_) GiveKeyboardBack();
  inputMethod_->Forget(window->Id(), window->TakeLateText());
  std::erase(windows_, window);
}

void X11Connection::TakeHeldKeys(X11Window& window) {
  if (!lost_) checks_->TakeKeysOf(window.Id(), [&](XEvent& event) { window.Dispatch(event); });
}

X11Clipboard* X11Connection::Clipboard() {
  if (!lost_ && (!clipboard_ || clipboard_->Lost()))
    clipboard_ = X11Clipboard::For(DisplayString(display_));
  return clipboard_.get();
}

std::shared_ptr<void> X11Connection::Paste(ClipboardKind kind, PasteThen then) {
  if (!Clipboard()) {
    then({});
    return nullptr;
  }
  return pastes_->Start(clipboard_, kind, std::move(then));
}

std::u32string X11Connection::LookUp(const XEvent& press, unsigned long& symbol) {
  return inputMethod_->LookUp(press, symbol);
}

void X11Connection::TakeKeyboard(unsigned long time) {
  const auto at = static_cast<std::uint32_t>(time);
  const std::uint64_t mine = std::uint64_t{at} << 32 | number_;
  std::uint64_t owner = gKeyboardOwner.load();
  do {
    // A sent press carries no time (CurrentTime): it takes the keyboard as it comes.
    if (owner != 0 && at != CurrentTime && Before(at, OwnerTime(owner))) return;
  } while (!gKeyboardOwner.compare_exchange_weak(owner, mine));
}

bool X11Connection::KeyboardTakenElsewhere() const {
  const std::uint64_t owner = gKeyboardOwner.load();
  return owner != 0 && OwnerNumber(owner) != number_;
}

bool X11Connection::OwnsKeyboardAt(unsigned long time) const {
  const std::uint64_t owner = gKeyboardOwner.load();
  if (owner == 0 || OwnerNumber(owner) == number_ || time == CurrentTime) return true;
  return !Before(OwnerTime(owner), static_cast<std::uint32_t>(time));
}

void X11Connection::YieldKeyboard() {
  const std::uint64_t owner = gKeyboardOwner.load();
  if (owner == 0 || OwnerNumber(owner) == number_) return;
  const Window* focus = FocusWindow();
  const auto it = std::ranges::find_if(windows_, [&](X11Window* window) {
    return window == focus && window->HostId() && window->TakesKeys();
  });
  if (it == windows_.end()) return;
  // Keys typed before the press that took the keyboard are this editor's: all that the server
  // sent us read, those still queued land before the box closes (a later look closes it).
  XSync(display_, False);
  EarlierKey look{OwnerTime(owner)};
  XEvent unused;
  XCheckIfEvent(display_, &unused, FindEarlierKey, reinterpret_cast<XPointer>(&look));
  if (!look.found && !checks_->HoldsKeyBy(OwnerTime(owner))) SetFocusWindow(nullptr);
}

void X11Connection::FollowFocus() {
  if (lost_) return;
  YieldKeyboard();
  X11Window* want = nullptr;
  for (X11Window* window : windows_)
    if (window == FocusWindow() && window->HostId() && window->TakesKeys()) want = window;
  if (want == keyWindow_) return;
  if (keyWindow_) {
    if (!want)
      GiveKeyboardBack();
    else
      keyWindow_->SelectKeys(false);
  } else {
    ::Window focus = None;
    XGetInputFocus(display_, &focus, &returnRevert_);
    returnFocus_ = focus;
  }
  keyWindow_ = want;
  if (!want) return;
  want->SelectKeys(true);
  SetInputFocus(want->Id(), RevertToParent);
}

void X11Connection::SetInputFocus(unsigned long window, int revertTo) {
  if (lost_) return;
  focusRequest_ = NextRequest(display_);
  XSetInputFocus(display_, window, revertTo, CurrentTime);
}

void X11Connection::GiveKeyboardBack() {
  X11Window* window = std::exchange(keyWindow_, nullptr);
  if (lost_ || !window) return;
  window->SelectKeys(false);
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // Not when another editor took the keyboard: its request to have it may reach the server after
  // ours.
  if (focus == window->Id() && !KeyboardTakenElsewhere())
    SetInputFocus(returnFocus_, returnRevert_);
}

bool X11Connection::StaleFocusEvent(const XEvent& event) {
  if (event.type != FocusIn && event.type != FocusOut) return false;
  if (event.xany.serial < focusRequest_) return true;
  // A sent one (another client's) tells of no focus of the server's to check it against.
  if (event.xany.send_event || !X11Window::OwnFocusChange(event.xfocus.detail) ||
      !Find(event.xfocus.window))
    return false;
  // Another connection's request may have moved the focus since: no order holds between the
  // requests of two connections.
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return (focus == event.xfocus.window) != (event.type == FocusIn);
}

X11Window* X11Connection::Find(unsigned long id) const {
  for (X11Window* window : windows_)
    if (window->Id() == id) return window;
  return nullptr;
}

void X11Connection::Pump() {
  if (LoseWindowsIfLost()) return;
  const auto start = std::chrono::steady_clock::now();
  ++tPumps;
  inputMethod_->NewCall();
  checks_->Pumped();
  // Input that waited for other editors' presses comes first, unless a paste holds the input.
  checks_->TakeUp([this] { return !pastes_->Holding(); },
                  [this](XEvent& event) { Deliver(event); });
  pastes_->TakeUp([this](XEvent& event) { Handle(event); });
  HandlePending();
  // A server that answers keys as new events, after a round trip: its answers to the keys it took
  // come within this pump, bounded in time, not in the next ones.
  while (!lost_ && inputMethod_->AwaitsAnswers() && !inputMethod_->Spent()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        start + kAnswersWait - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (XPending(display_) == 0) {
      const ReleasedWhileWaiting released(tPumps == 1);
      pollfd readable{Fd(), POLLIN, 0};
      if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    }
    HandlePending();
  }
  checks_->Ask();
  --tPumps;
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
  FollowFocus();
  for (unsigned long id : ids)
    if (X11Window* window = Find(id)) window->UpdateNow();
  // Every request done before the host goes on (it may read the screen).
  XSync(display_, False);
  LoseWindowsIfLost();
}

// A handler may create or destroy windows: look each one up again. The events that have come
// when it starts, and the answers the input method's server brought meanwhile, no more: those that
// handling them brings wait for the next pump, so that the host has its thread back whatever they
// are. Once the call waited its bound for the input method's server, what may wait for it again
// waits, in its place, for the next call.
void X11Connection::HandlePending() {
  for (int due = XPending(display_); due > 0 && !lost_ && XPending(display_) > 0; --due) {
    XEvent event;
    XPeekEvent(display_, &event);
    if (inputMethod_->Spent() && inputMethod_->MayWait(event)) return;
    XNextEvent(display_, &event);
    if (!pastes_->Hold(event, checks_->IsMarker(event))) due += Handle(event);
  }
}

int X11Connection::Handle(XEvent& event) {
  if (lost_) return 0;
  if (checks_->Answer(event)) return 0;
  if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
  if (StaleFocusEvent(event)) return 0;
  if (event.type == ButtonPress && event.xbutton.button == Button1)
    TakeKeyboard(event.xbutton.time);
  const int queued = QLength(display_);
  bool taken = false;
  {
    // The input method may wait for its server: never with the host's document held.
    const ReleasedWhileWaiting released(tPumps == 1 && inputMethod_->MayWait(event));
    taken = inputMethod_->Filter(event);
  }
  const int answers = std::max(0, QLength(display_) - queued);
  if (taken || inputMethod_->LandLate(event)) return answers;
  // What the input method left (or sent back) may wait for other editors' presses.
  const X11Window* to = Find(event.xany.window);
  if (!checks_->Hold(event, to && to->HostId())) Deliver(event);
  return answers;
}

void X11Connection::Deliver(XEvent& event) {
  if (lost_) return;
  if (X11Window* window = Find(event.xany.window)) window->Dispatch(event);
  FollowFocus();
}

bool X11Connection::LoseWindowsIfLost() {
  if (!lost_) return false;
  for (X11Window* window : windows_) window->Lose();
  return true;
}

}  // namespace quillon::platform
