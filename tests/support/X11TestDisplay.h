#pragma once
// A real X server for the editor's tests, and a host's side of it. TestDisplay gives the display
// named by $DISPLAY, or starts Xvfb (on a free display number, stopped when the process ends) and
// sets $DISPLAY to it, so the plug-in finds it as it would in a host. X11HostWindow plays a host:
// a top-level window of its own connection that the editor goes into, and what the screen shows
// there read back with XGetImage. Test thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Surface.h"

struct _XDisplay;

namespace quillon::test {

// True when a display is there; otherwise `why` says what failed (the test then skips).
bool EnsureTestDisplay(std::string& why);

// An Xvfb of one test's own, on a free display number, that the test may kill as a crash would;
// stopped when it goes. Start points $DISPLAY at it. Test thread only.
class OwnXServer {
 public:
  OwnXServer() = default;
  ~OwnXServer() { Kill(); }
  OwnXServer(const OwnXServer&) = delete;
  OwnXServer& operator=(const OwnXServer&) = delete;
  bool Start(std::string& why);
  // SIGKILL, and waits until it has gone.
  void Kill();

 private:
  int pid_ = 0;
};

// The X server's keyboard set to one layout alone, as setxkbmap sets it (an XKB layout name such
// as "gr"), and the layout before put back when it goes. Test thread only.
class ServerLayout {
 public:
  explicit ServerLayout(const std::string& layout);
  ~ServerLayout();
  ServerLayout(const ServerLayout&) = delete;
  ServerLayout& operator=(const ServerLayout&) = delete;
  // False, with what setxkbmap said, when the layout could not be set.
  bool Set(std::string& why) const;

 private:
  std::string previous_;
  std::string failure_;
};

class X11TestHost;

// Another client owning a selection ("CLIPBOARD" or "PRIMARY") with a text (UTF-8), which it gives
// as UTF8_STRING (and its TARGETS) from a thread of its own until it goes, each answer
// `answerAfter` after the request came (a busy program); or, not `answering`, a client that hangs:
// it keeps the selection and never answers a request.
// An owner made `whenTold` holds each request until the test lets it answer: a test places the
// answer after what it typed meanwhile, whatever the machine's speed.
class X11SelectionOwner {
 public:
  struct WhenTold {};
  static constexpr WhenTold whenTold{};

  X11SelectionOwner(const std::string& selection, std::string text, bool answering = true,
                    std::chrono::milliseconds answerAfter = {});
  X11SelectionOwner(const std::string& selection, std::string text, WhenTold);
  ~X11SelectionOwner();
  X11SelectionOwner(const X11SelectionOwner&) = delete;
  X11SelectionOwner& operator=(const X11SelectionOwner&) = delete;

  // An owner made `whenTold`: whether a request came (and waits for its answer); Answer lets it
  // answer that one and the requests after it.
  bool Asked() const;
  void Answer();

 private:
  X11SelectionOwner(const std::string& selection, std::string text, bool answering,
                    std::chrono::milliseconds answerAfter, bool whenTold);
  struct State;
  std::unique_ptr<State> state_;
};

// Whether the selection has an owner, with `idle` run (the host's idle calls) until it has, at
// most 10 s: a copy made in an editor owns it once the editor handled the key.
bool AwaitSelectionOwner(const std::string& selection, const std::function<void()>& idle);

// A selection's text (UTF-8) as another client reads it, with `idle` run (the host's idle calls)
// until its owner answered, at most 10 s; empty when it has no owner or gave no text.
std::string ReadSelection(const std::string& selection, const std::function<void()>& idle);

// The user reads the windows on the screen that were not there in `before` (the plug-in's
// message boxes, which come up over its editor) and presses Enter in each; `idle` runs (the
// host's idle calls) until they have gone, at most 10 s. Answers whether they went.
bool AnswerNewBoxes(X11TestHost& user, const std::vector<unsigned long>& before,
                    const std::function<void()>& idle);

class X11TestHost {
 public:
  X11TestHost(std::int32_t width, std::int32_t height);
  ~X11TestHost();
  X11TestHost(const X11TestHost&) = delete;
  X11TestHost& operator=(const X11TestHost&) = delete;

  // The host window's id, as a host hands it to effEditOpen.
  void* WindowHandle() const { return reinterpret_cast<void*>(window_); }
  // The windows inside the host window (the editor's), or inside another window.
  std::vector<unsigned long> Children();
  std::vector<unsigned long> ChildrenOf(unsigned long window);
  // A window's place in the host window's coordinates and its size.
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Placement PlacementOf(unsigned long window);
  // The window is mapped and all its parents are: on the screen, as a user sees it (a window of
  // another thread's has its hints set by then).
  bool Shown(unsigned long window);
  // What the screen shows in the host window, or in another window.
  platform::Surface Grab(std::int32_t width, std::int32_t height);
  platform::Surface GrabWindow(unsigned long window, std::int32_t width, std::int32_t height);
  // The top-level windows on the screen (children of the root), bottom to top, and a window's
  // name (its title, UTF-8).
  std::vector<unsigned long> TopLevelWindows();
  // Those that were not there in `before` (windows the plug-in opened since).
  std::vector<unsigned long> NewTopLevelWindows(const std::vector<unsigned long>& before);
  std::string WindowName(unsigned long window);
  // A property of a window as text: the bytes of an 8-bit one (the strings of a list such as
  // WM_CLASS joined by '/'), the names of an atom list or the ids of a window list (joined by a
  // blank); empty when the window lacks it.
  std::string PropertyText(unsigned long window, const std::string& property);
  // A window inside the host window, at (x, y) of it: the part of a host's window that holds the
  // editor.
  unsigned long AddChildWindow(int x, int y, int width, int height);
  // Asks the server to send an expose event to `window` (a paint becomes pending there).
  void RequestPaint(unsigned long window);
  // Lays a window filled with `colour` over `window` and takes it away again: the windows under it
  // are asked to paint what it uncovered, and a pixel nobody paints keeps that colour (windows
  // without a background, as the editor's are, keep what the screen showed).
  void CoverAndUncover(unsigned long window, std::uint32_t colour);
  // Input as the server would deliver it to `window` (sent events, to the client that made it):
  // a button (1 left, 3 right, 4 to 7 the wheels) or a key (an X key symbol) pressed or released
  // at (x, y) (the same point on the screen) with the modifier state (ShiftMask 1, ControlMask 4), pointer motion, focus in or out.
  void SendButton(unsigned long window, bool press, unsigned button, int x, int y,
                  unsigned state = 0);
  void SendKey(unsigned long window, bool press, unsigned long keysym, unsigned state = 0);
  void SendMotion(unsigned long window, int x, int y, unsigned state = 0);
  void SendFocus(unsigned long window, bool in);
  // Key presses and releases for each character of `text` (letters, digits, blank, ".", "/",
  // "-", "_"), with Shift for capitals.
  void TypeText(unsigned long window, const std::string& text);
  // Real input, through the server as a mouse and a keyboard give it (XTest): the pointer moved
  // to (x, y) of `window`, a button pressed or released where the pointer is, a key tapped. The
  // server delivers it to whichever window is there and moves the focus as it does for a user.
  void MovePointer(unsigned long window, int x, int y);
  void PressButton(unsigned button, bool press);
  void TapKey(unsigned long keysym);
  // Keys to the window under the pointer: the focus a display without a window manager has.
  void FocusPointerRoot();
  // The keys held (key symbols such as XK_Control_L) while `keysym` is tapped, then released.
  void TapChord(const std::vector<unsigned long>& held, unsigned long keysym);
  // A key tapped by its key code, with the keys `held` (key symbols) held.
  void TapCode(unsigned code, const std::vector<unsigned long>& held = {});
  // The server's clock moved on to the present, as a user's next input finds it: Xvfb stamps the
  // input XTest fakes with the time it last read, so input a while apart may carry one time.
  void LetServerTimePass();
  // The key code of a key symbol in the server's keymap now (0: no key has it).
  unsigned CodeOf(unsigned long keysym);
  // The host window has the keyboard, as a host's window has that the user clicked.
  void FocusHostWindow();
  // The window that has the keyboard now (the server's input focus).
  unsigned long FocusedWindow();
  // From now on the host window listens to key presses, as a host does; KeysPressed answers the
  // key symbols (level 0) of those that reached it since the last call.
  void WatchKeys();
  std::vector<unsigned long> KeysPressed();
  // The key symbols bound to a key (a layout of the X server's own keymap) until this host goes.
  // Returns the key code, chosen among those that type nothing now.
  unsigned SetKeySymbols(const std::vector<unsigned long>& keysyms);
  // False when the server lacks the XTest extension (the test then skips).
  bool HasRealInput();
  // Moves the host window to (x, y) of the screen (room for drags beyond its edges).
  void MoveTo(int x, int y);
  // Puts a window (any client's) into another at (x, y) of it, as a host embeds a window into its
  // frame.
  void Reparent(unsigned long window, unsigned long into, int x, int y);
  // Sizes a window as a user does through the window manager.
  void ResizeWindow(unsigned long window, int width, int height);
  // The window manager's request that `window` close (WM_DELETE_WINDOW).
  void SendClose(unsigned long window);
  // Destroys the host window, as a host may before it closes the editor.
  void DestroyWindow();
  // X errors the server reported on this connection (a stray request of the plug-in's shows
  // here only when it names our windows; its own connection counts its own).
  std::uint32_t Errors() const;
  // A window id that names nothing on the display (one this connection made and destroyed).
  unsigned long StaleWindow();

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  std::vector<unsigned> boundKeys_;
};

}  // namespace quillon::test
