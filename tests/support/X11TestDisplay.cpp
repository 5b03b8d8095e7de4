/*
 * Gives tests an X display and the clients that act on it. EnsureTestDisplay settles on a working
 * display, starting Xvfb if needed, and has to come first because everything else opens whatever
 * $DISPLAY names. X11TestHost owns a host window and plays the user: it sends or fakes input and
 * reads back windows, properties and pixels, with an XSync after its changes so that the server
 * has carried them out on return. X11SelectionOwner and the free functions act as further clients
 * on connections of their own. Protocol errors are counted per display in one map under a mutex.
 */
#include "tests/support/X11TestDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <sstream>
#include <utility>

#include "tests/support/ChildProgram.h"
#include "tests/support/X11SelectionReply.h"

extern char** environ;

namespace quillon::test {

namespace {

// An Xvfb of this process, stopped at exit.
struct VirtualServer {
  // 0 means there is nothing to stop; OwnXServer::Start sets it so to keep the server alive.
  pid_t pid = 0;
  ~VirtualServer() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

bool CanOpen() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

// Starts Xvfb on the first free display number it finds (-displayfd) and points $DISPLAY at it.
bool StartXvfb(VirtualServer& server, std::string& why) {
  int fds[2];
  if (pipe(fds) != 0) {
    why = "no pipe for Xvfb";
    return false;
  }
  // Descriptors from pipe are inherited across the spawn, so the child knows its write end by the
  // same number.
  const std::string fd = std::to_string(fds[1]);
  // -noreset: without it the server resets whenever its last client leaves, refusing
  // connections meanwhile (every editor close is such a moment).
  const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                        "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // Neither output stays open on ours: a server outliving a crashed test would hold the pipe of
  // whoever reads our output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned =
      posix_spawnp(&server.pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With our copy of the write end closed, an Xvfb that exits early ends the read at once instead
  // of letting the wait run out.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    // A failed spawn leaves the id undefined, and the destructor would signal whatever it held.
    server.pid = 0;
    why = "Xvfb could not be started (is the xvfb package installed?)";
    return false;
  }
  // The bytes "99" and a line feed give the number 99 and a DISPLAY of ":99". Nothing read, after
  // a timeout or an early end, leaves it empty and counts as failure.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c = 0;
  // The server writes its display number and a line feed once it accepts clients.
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    why = "Xvfb did not report a display within 10 s";
    return false;
  }
  // Every later XOpenDisplay(nullptr) and every child that inherits the environment now reaches
  // this server.
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return true;
}

std::mutex gErrorsMutex;
std::map<Display*, std::uint32_t> gErrors;

// Replaces Xlib's default handler, which would end the process. It runs inside Xlib calls that
// read from the connection, so nobody may hold the mutex across such a call.
int CountError(Display* display, XErrorEvent*) {
  const std::lock_guard lock(gErrorsMutex);
  ++gErrors[display];
  return 0;
}

}  // namespace

bool EnsureTestDisplay(std::string& why) {
  // The outcome is decided once and repeated to later callers; as a static, the server lives until
  // the process exits.
  static std::once_flag once;
  static VirtualServer server;
  static bool ok = false;
  static std::string reason;
  std::call_once(once, [] {
    const char* given = std::getenv("DISPLAY");
    // A DISPLAY that is set but refuses connections is treated like none, and Xvfb takes its
    // place.
    if (given && *given && CanOpen()) {
      ok = true;
      return;
    }
    ok = StartXvfb(server, reason) && CanOpen();
    if (!ok && reason.empty()) reason = "the virtual X server refused a connection";
  });
  why = reason;
  return ok;
}

bool OwnXServer::Start(std::string& why) {
  VirtualServer server;
  const bool started = StartXvfb(server, why);
  // Taking the id out keeps the local object's destructor from ending the server on return. It is
  // taken after a failed start too, so Kill can still end a process that never reported its
  // display.
  pid_ = std::exchange(server.pid, 0);
  return started && CanOpen();
}

void OwnXServer::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

namespace {
constexpr const char* kSetXkbMap = "/usr/bin/setxkbmap";

// Runs setxkbmap with `arguments`; what it said when it failed, else empty.
std::string SetXkbMap(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), kSetXkbMap);
  const ProgramRun run = RunCollecting(std::move(arguments));
  return run.status == 0 ? "" : "setxkbmap failed: " + run.output;
}
}  // namespace

// The current layout is read before it is changed, since the destructor has to put it back.
ServerLayout::ServerLayout(const std::string& layout) {
  const ProgramRun query = RunCollecting({kSetXkbMap, "-query"});
  std::istringstream lines(query.output);
  // From "layout:   us" the part after the seventh character is read as one word, skipping the
  // blanks, which gives "us"; a list such as "us,de" has no blanks and stays whole.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("layout:", 0) == 0) std::istringstream(line.substr(7)) >> previous_;
  // If the current layout is unknown, nothing is changed, because it could not be restored.
  failure_ = previous_.empty() ? "setxkbmap -query told no layout: " + query.output
                               : SetXkbMap({"-layout", layout});
}

ServerLayout::~ServerLayout() {
  if (!previous_.empty()) SetXkbMap({"-layout", previous_});
}

// Sets nothing itself: it reports how the constructor's attempt ended.
bool ServerLayout::Set(std::string& why) const {
  why = failure_;
  return failure_.empty();
}

X11TestHost::X11TestHost(std::int32_t width, std::int32_t height) {
  display_ = XOpenDisplay(nullptr);
  if (!display_) throw std::runtime_error("no X display");
  {
    const std::lock_guard lock(gErrorsMutex);
    // The lock ends with this block, before the requests below, whose errors would need it in
    // CountError.
    gErrors[display_] = 0;
  }
  XSetErrorHandler(CountError);
  const int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0,
                                static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                BlackPixel(display_, screen), WhitePixel(display_, screen));
  XMapWindow(display_, window_);
  XSync(display_, False);
}

X11TestHost::~X11TestHost() {
  // The keymap belongs to the server and would outlast this client, so the keys bound by
  // SetKeySymbols are emptied again.
  for (const unsigned code : boundKeys_) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(display_, static_cast<int>(code), 1, &none, 1);
  }
  // The window is 0 here if DestroyWindow has already ended it.
  if (window_) XDestroyWindow(display_, window_);
  // Outstanding errors are delivered while the display still has its entry; arriving after the
  // erase they would create it anew.
  XSync(display_, False);
  XCloseDisplay(display_);
  const std::lock_guard lock(gErrorsMutex);
  gErrors.erase(display_);
}

std::vector<unsigned long> X11TestHost::Children() { return ChildrenOf(window_); }

// In stacking order, the lowest first. A window of 0, as the host's after DestroyWindow, or one
// that no longer exists gives an empty list.
std::vector<unsigned long> X11TestHost::ChildrenOf(unsigned long window) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<unsigned long> ids;
  if (window && XQueryTree(display_, window, &root, &parent, &children, &count)) {
    ids.assign(children, children + count);
    XFree(children);
  }
  return ids;
}

// The position is relative to the host window, even for a window nested deeper. A window that is
// gone gives a default Placement and adds to Errors().
X11TestHost::Placement X11TestHost::PlacementOf(unsigned long window) {
  XWindowAttributes attributes{};
  Placement placement;
  ::Window child = 0;
  if (!XGetWindowAttributes(display_, window, &attributes)) return placement;
  XTranslateCoordinates(display_, window, window_, 0, 0, &placement.x, &placement.y, &child);
  placement.width = attributes.width;
  placement.height = attributes.height;
  return placement;
}

bool X11TestHost::Shown(unsigned long window) {
  XWindowAttributes attributes{};
  // IsViewable asks for the ancestors to be mapped as well; a mapped child of a hidden parent is
  // not shown.
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

platform::Surface X11TestHost::Grab(std::int32_t width, std::int32_t height) {
  return GrabWindow(window_, width, height);
}

platform::Surface X11TestHost::GrabWindow(unsigned long window, std::int32_t width,
                                          std::int32_t height) {
  XSync(display_, False);
  platform::Surface surface(width, height);
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  // XGetImage fails when the window is not viewable or the rectangle reaches beyond it; the caller
  // then gets the surface as it was constructed.
  if (!image) return surface;
  // The mask drops what lies above the three colour bytes, so 0xFF336699 becomes 0x336699 and
  // compares equal whatever the fourth byte holds.
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      surface.Row(y)[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return surface;
}

std::vector<unsigned long> X11TestHost::TopLevelWindows() {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::vector<unsigned long> windows;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    windows.assign(children, children + count);
    if (children) XFree(children);
  }
  return windows;
}

std::vector<unsigned long> X11TestHost::NewTopLevelWindows(
    const std::vector<unsigned long>& before) {
  std::vector<unsigned long> found;
  for (const unsigned long w : TopLevelWindows())
    if (std::find(before.begin(), before.end(), w) == before.end()) found.push_back(w);
  return found;
}

std::string X11TestHost::WindowName(unsigned long window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display_, window, &name) && name) text = name;
  if (name) XFree(name);
  return text;
}

std::string X11TestHost::PropertyText(unsigned long window, const std::string& property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(display_, property.c_str(), False);
  std::string text;
  // The length counts units of four bytes, so at most 256 KiB are read. A missing property leaves
  // the data null and the text empty.
  if (XGetWindowProperty(display_, window, name, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      !data)
    return text;
  if (format == 8) {
    // Lists of strings end each item with a zero byte: "a\0b\0" first loses its last zero and then
    // becomes "a/b".
    text.assign(reinterpret_cast<const char*>(data), count);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    std::replace(text.begin(), text.end(), '\0', '/');
  } else if (format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);  // longs, as Xlib gives them
    for (unsigned long i = 0; i < count; ++i) {
      if (!text.empty()) text += ' ';
      // Atoms are given by name and other items as decimal numbers, separated by blanks: the
      // values 3 and 7 give "3 7".
      if (type == XA_ATOM) {
        char* atom = XGetAtomName(display_, items[i]);
        text += atom ? atom : "";
        if (atom) XFree(atom);
      } else {
        text += std::to_string(items[i]);
      }
    }
  }
  XFree(data);
  return text;
}

unsigned long X11TestHost::AddChildWindow(int x, int y, int width, int height) {
  const int screen = DefaultScreen(display_);
  const ::Window child = XCreateSimpleWindow(
      display_, window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
      BlackPixel(display_, screen), WhitePixel(display_, screen));
  XMapWindow(display_, child);
  XSync(display_, False);
  return child;
}

// A box counts as new if its window is not in `before`. Return goes to each open one in every
// round, so boxes that follow one another are answered too. The first round without a new window
// ends the wait with true, so a box must be open by the end of the first idle().
bool AnswerNewBoxes(X11TestHost& user, const std::vector<unsigned long>& before,
                    const std::function<void()>& idle) {
  for (int i = 0; i < 1000; ++i) {
    // The program that owns the boxes may run on this thread; here it gets to handle the keys and
    // close them.
    idle();
    const std::vector<unsigned long> boxes = user.NewTopLevelWindows(before);
    if (boxes.empty()) return true;
    for (const unsigned long box : boxes) {
      user.SendKey(box, true, XK_Return);
      user.SendKey(box, false, XK_Return);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void X11TestHost::RequestPaint(unsigned long window) {
  // A width and height of 0 reach to the window's far edges, and True makes the server send Expose
  // for the cleared area.
  XClearArea(display_, window, 0, 0, 0, 0, True);
  XSync(display_, False);
}

void X11TestHost::CoverAndUncover(unsigned long window, std::uint32_t colour) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return;
  int x = 0;
  int y = 0;
  ::Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  XSetWindowAttributes cover{};
  // Keeps a window manager from moving or framing the cover, which therefore lies exactly over the
  // window.
  cover.override_redirect = True;
  cover.background_pixel = colour;
  const ::Window w = XCreateWindow(
      display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(attributes.width),
      static_cast<unsigned>(attributes.height), 0, CopyFromParent, InputOutput, CopyFromParent,
      CWOverrideRedirect | CWBackPixel, &cover);
  XMapRaised(display_, w);
  XSync(display_, False);
  // Removing the cover exposes what it hid, so the repaint is asked for by the server and not by a
  // sent event.
  XDestroyWindow(display_, w);
  XSync(display_, False);
}

namespace {

XEvent InputEvent(Display* display, unsigned long window, int type) {
  // Zeroed first, so fields a sender does not set are 0; the X event structures share these
  // leading members, which makes xany good for all of them.
  XEvent event{};
  event.xany.type = type;
  event.xany.display = display;
  event.xany.window = window;
  return event;
}

void Send(Display* display, unsigned long window, XEvent& event) {
  // With an empty mask the event goes to the client that created the window, whatever events it
  // selected. It carries the send_event mark, which faked input through XTEST does not.
  XSendEvent(display, window, False, 0, &event);
  XSync(display, False);
}

}  // namespace

void X11TestHost::SendButton(unsigned long window, bool press, unsigned button, int x, int y,
                             unsigned state) {
  XEvent event = InputEvent(display_, window, press ? ButtonPress : ButtonRelease);
  event.xbutton.root = DefaultRootWindow(display_);
  event.xbutton.x = x;
  event.xbutton.y = y;
  event.xbutton.x_root = x;
  event.xbutton.y_root = y;
  event.xbutton.button = button;
  event.xbutton.state = state;
  event.xbutton.same_screen = True;
  Send(display_, window, event);
}

void X11TestHost::SendKey(unsigned long window, bool press, unsigned long keysym, unsigned state) {
  XEvent event = InputEvent(display_, window, press ? KeyPress : KeyRelease);
  event.xkey.root = DefaultRootWindow(display_);
  // Only the key is looked up here: a symbol that needs Shift must come with ShiftMask in `state`.
  // A symbol on no key gives code 0.
  event.xkey.keycode = XKeysymToKeycode(display_, keysym);
  event.xkey.state = state;
  event.xkey.same_screen = True;
  Send(display_, window, event);
}

void X11TestHost::SendMotion(unsigned long window, int x, int y, unsigned state) {
  XEvent event = InputEvent(display_, window, MotionNotify);
  event.xmotion.root = DefaultRootWindow(display_);
  event.xmotion.x = x;
  event.xmotion.y = y;
  event.xmotion.x_root = x;
  event.xmotion.y_root = y;
  event.xmotion.state = state;
  event.xmotion.same_screen = True;
  Send(display_, window, event);
}

// Only tells the window about focus; the server's real focus stays where it is, unlike with
// FocusHostWindow.
void X11TestHost::SendFocus(unsigned long window, bool in) {
  XEvent event = InputEvent(display_, window, in ? FocusIn : FocusOut);
  event.xfocus.mode = NotifyNormal;
  event.xfocus.detail = NotifyAncestor;
  Send(display_, window, event);
}

void X11TestHost::MoveTo(int x, int y) {
  XMoveWindow(display_, window_, x, y);
  XSync(display_, False);
}

void X11TestHost::Reparent(unsigned long window, unsigned long into, int x, int y) {
  XReparentWindow(display_, window, into, x, y);
  XSync(display_, False);
}

void X11TestHost::ResizeWindow(unsigned long window, int width, int height) {
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display_, False);
}

// Asks as a window manager does for a click on the close button: the client decides what follows,
// and the window is not destroyed here.
void X11TestHost::SendClose(unsigned long window) {
  XEvent event = InputEvent(display_, window, ClientMessage);
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  Send(display_, window, event);
}

void X11TestHost::DestroyWindow() {
  XDestroyWindow(display_, window_);
  XSync(display_, False);
  // Keeps the destructor from destroying it a second time.
  window_ = 0;
}

std::uint32_t X11TestHost::Errors() const {
  // The round trip brings in errors of requests still under way. It has to precede the lock,
  // because CountError takes the same mutex and would block for ever.
  XSync(display_, False);
  const std::lock_guard lock(gErrorsMutex);
  return gErrors[display_];
}

unsigned long X11TestHost::StaleWindow() {
  const ::Window w =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display_, w);
  // The id is dead by the time the caller gets it, so requests on it fail with BadWindow.
  XSync(display_, False);
  return w;
}

void X11TestHost::TypeText(unsigned long window, const std::string& text) {
  for (const char c : text) {
    // Through unsigned char, so that a character above 127 does not turn into a huge value by sign
    // extension.
    unsigned long symbol = static_cast<unsigned char>(c);  // Latin-1 letters and digits
    if (c == ' ') symbol = XK_space;
    if (c == '.') symbol = XK_period;
    if (c == '/') symbol = XK_slash;
    if (c == '-') symbol = XK_minus;
    if (c == '_') symbol = XK_underscore;
    // A capital is sent as its small letter's key with Shift: "a_B" becomes a, underscore with
    // Shift, b with Shift.
    const bool capital = c >= 'A' && c <= 'Z';
    if (capital) symbol = static_cast<unsigned long>(c - 'A' + 'a');
    const unsigned state = capital || c == '_' ? ShiftMask : 0;
    SendKey(window, true, symbol, state);
    SendKey(window, false, symbol, state);
  }
}

void X11TestHost::MovePointer(unsigned long window, int x, int y) {
  int rootX = 0;
  int rootY = 0;
  ::Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                        &child);
  // XTEST moves the real pointer in root coordinates, hence the translation; the server itself
  // then works out which windows to tell.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  XSync(display_, False);
}

// Acts where the pointer is, so MovePointer comes first. The server holds the button down until a
// call with false.
void X11TestHost::PressButton(unsigned button, bool press) {
  XTestFakeButtonEvent(display_, button, press ? True : False, CurrentTime);
  XSync(display_, False);
}

// The key goes to whichever window has the server's focus, not to a chosen one as in SendKey.
void X11TestHost::TapKey(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

void X11TestHost::LetServerTimePass() {
  // Server time counts in milliseconds, so 2 ms give later events a different time from earlier
  // ones.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // A request with CurrentTime makes the server read its clock.
  XSetSelectionOwner(display_, XInternAtom(display_, "QUILLON_TEST_CLOCK", False), window_,
                     CurrentTime);
  XSync(display_, False);
}

void X11TestHost::FocusPointerRoot() {
  // With PointerRoot as the focus, keys go to the window under the pointer.
  XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

void X11TestHost::TapChord(const std::vector<unsigned long>& held, unsigned long keysym) {
  TapCode(XKeysymToKeycode(display_, keysym), held);
}

// Takes a key code, so it can also press a key bound by SetKeySymbols. Held keys go down in order
// and up in reverse: for Control and Shift with x, Control, Shift and x go down, then x, Shift and
// Control come up.
void X11TestHost::TapCode(unsigned code, const std::vector<unsigned long>& held) {
  for (const unsigned long h : held)
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, h), True, CurrentTime);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  for (auto h = held.rbegin(); h != held.rend(); ++h)
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *h), False, CurrentTime);
  XSync(display_, False);
}

unsigned X11TestHost::CodeOf(unsigned long keysym) { return XKeysymToKeycode(display_, keysym); }

void X11TestHost::FocusHostWindow() {
  // The server refuses focus to a window that is not viewable. Should the window vanish later,
  // focus falls back to PointerRoot.
  XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
  XSync(display_, False);
}

// The result can also be None or PointerRoot, 0 or 1, which are no windows.
unsigned long X11TestHost::FocusedWindow() {
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  return focus;
}

// Has to come before the keys are pressed: KeysPressed finds only presses sent after this
// selection.
void X11TestHost::WatchKeys() {
  XSelectInput(display_, window_, KeyPressMask);
  XSync(display_, False);
}

std::vector<unsigned long> X11TestHost::KeysPressed() {
  XSync(display_, False);
  std::vector<unsigned long> keys;
  XEvent event;
  // Takes the events off the queue, so the next call reports new presses only. Index 0 is the
  // key's symbol without Shift: a capital A comes out as a.
  while (XCheckWindowEvent(display_, window_, KeyPressMask, &event))
    keys.push_back(XLookupKeysym(&event.xkey, 0));
  return keys;
}

// Binds the symbols to a key code that has none, searched from the top down, and returns that code
// for TapCode.
unsigned X11TestHost::SetKeySymbols(const std::vector<unsigned long>& keysyms) {
  int low = 0;
  int high = 0;
  XDisplayKeycodes(display_, &low, &high);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &perCode);
  int code = high;
  for (; code > low; --code) {
    bool empty = true;
    // The map holds perCode symbols for each code, starting at low. With low 8 and 7 symbols each,
    // code 10 has the entries 14 to 20.
    for (int i = 0; i < perCode; ++i) empty &= map[(code - low) * perCode + i] == NoSymbol;
    if (empty) break;
  }
  XFree(map);
  // Remembered for the destructor, which unbinds it.
  boundKeys_.push_back(static_cast<unsigned>(code));
  std::vector<KeySym> symbols(keysyms.begin(), keysyms.end());
  XChangeKeyboardMapping(display_, code, static_cast<int>(symbols.size()), symbols.data(), 1);
  // Also reads in the MappingNotify that the server sends for the change, so the loop below finds
  // it.
  XSync(display_, False);
  // Our own idea of the keymap follows (XKeysymToKeycode).
  XEvent event;
  while (XCheckTypedEvent(display_, MappingNotify, &event))
    XRefreshKeyboardMapping(&event.xmapping);
  return static_cast<unsigned>(code);
}

// The thread and its creator share this. The flags that change while the thread runs are atomic;
// whenTold is set before it starts and only read afterwards.
struct X11SelectionOwner::State {
  Display* display = nullptr;
  ::Window window = 0;
  std::atomic<bool> stop{false};
  bool whenTold = false;
  std::atomic<bool> asked{false};
  std::atomic<bool> told{false};
  std::thread thread;
};

X11SelectionOwner::X11SelectionOwner(const std::string& selection, std::string text, bool answering,
                                     std::chrono::milliseconds answerAfter)
    : X11SelectionOwner(selection, std::move(text), answering, answerAfter, false) {}

X11SelectionOwner::X11SelectionOwner(const std::string& selection, std::string text, WhenTold)
    : X11SelectionOwner(selection, std::move(text), true, {}, true) {}

bool X11SelectionOwner::Asked() const { return state_->asked.load(); }

// The flag stays set, so requests after the first are answered without waiting.
void X11SelectionOwner::Answer() { state_->told.store(true); }

X11SelectionOwner::X11SelectionOwner(const std::string& selection, std::string text, bool answering,
                                     std::chrono::milliseconds answerAfter, bool whenTold)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.whenTold = whenTold;
  s.display = XOpenDisplay(nullptr);
  if (!s.display) throw std::runtime_error("no X display");
  s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0, 1, 1, 0, 0, 0);
  const Atom atom = XInternAtom(s.display, selection.c_str(), False);
  XSetSelectionOwner(s.display, atom, s.window, CurrentTime);
  XSync(s.display, False);
  // Owns the selection but never replies, like a hung program; there is no thread then, which is
  // why the destructor checks joinable.
  if (!answering) return;
  s.thread = std::thread([&s, text = std::move(text), answerAfter] {
    const Atom utf8 = XInternAtom(s.display, "UTF8_STRING", False);
    const Atom targets = XInternAtom(s.display, "TARGETS", False);
    while (!s.stop) {
      XEvent event;
      if (!XCheckTypedWindowEvent(s.display, s.window, SelectionRequest, &event)) {
        pollfd p{ConnectionNumber(s.display), POLLIN, 0};
        poll(&p, 1, 20);
        continue;
      }
      s.asked.store(true);
      // Waits for Answer() or for the deadline, depending on whenTold. Both waits also watch stop,
      // so the destructor does not sit out a long delay; the request in hand is still answered.
      for (const auto at = std::chrono::steady_clock::now() + answerAfter;
           !s.stop && (s.whenTold ? !s.told.load() : std::chrono::steady_clock::now() < at);)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const XSelectionRequestEvent& r = event.xselectionrequest;
      XEvent reply = SelectionReply(r);
      // Assumes success; a target other than the two below sets it back to None, which refuses the
      // request.
      reply.xselection.property = r.property;
      if (r.target == utf8) {
        XChangeProperty(s.display, r.requestor, r.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
      } else if (r.target == targets) {
        // Items of format 32 are passed to Xlib as longs, the size of an Atom, so the array can be
        // handed over as it is.
        const Atom list[] = {targets, utf8};
        XChangeProperty(s.display, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(list), 2);
      } else {
        reply.xselection.property = None;
      }
      XSendEvent(s.display, r.requestor, False, 0, &reply);
      XSync(s.display, False);
    }
  });
}

X11SelectionOwner::~X11SelectionOwner() {
  state_->stop = true;
  // The thread uses the display until it ends, so the join has to precede the closing.
  if (state_->thread.joinable()) state_->thread.join();
  XDestroyWindow(state_->display, state_->window);
  XCloseDisplay(state_->display);
}

bool AwaitSelectionOwner(const std::string& selection, const std::function<void()>& idle) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  const Atom atom = XInternAtom(d, selection.c_str(), False);
  bool owned = false;
  // The owner is looked up before the first idle(), so a selection already owned returns true at
  // once.
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !(owned = XGetSelectionOwner(d, atom) != None) &&
       std::chrono::steady_clock::now() < until;) {
    idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(d);
  return owned;
}

// Pastes as another program would. The owner may be served by this very thread, so the wait runs
// idle() between looks at the queue; blocking for the event would keep such an owner from ever
// replying. A refusal and a wait of 10 s without reply both give an empty text.
std::string ReadSelection(const std::string& selection, const std::function<void()>& idle) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return {};
  const ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom property = XInternAtom(d, "TEST_SELECTION", False);
  XConvertSelection(d, XInternAtom(d, selection.c_str(), False),
                    XInternAtom(d, "UTF8_STRING", False), property, w, CurrentTime);
  XSync(d, False);
  std::string text;
  XEvent event;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until;) {
    if (XCheckTypedWindowEvent(d, w, SelectionNotify, &event)) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      // A notification without a property is a refusal. The True deletes the property once it has
      // been read to its end.
      if (event.xselection.property != None &&
          XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                             &count, &after, &data) == Success &&
          data) {
        text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
      }
      break;
    }
    idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return text;
}

// MovePointer, PressButton and the Tap methods rest on the XTEST extension, so a test can ask here
// before it uses them.
bool X11TestHost::HasRealInput() {
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  return XTestQueryExtension(display_, &event, &error, &major, &minor) != 0;
}

}  // namespace quillon::test
