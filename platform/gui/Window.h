#pragma once
// The window layer the panel stands on: a child window with a client area, messages turned into
// WindowHandler calls, an invalid area painted on the next paint, one mouse capture and keyboard
// focus a thread, timers, scroll-bar state, popup menus and tooltip hooks. Backends: the
// headless one (HeadlessWindow, default and tests) and X11 (x11/X11Window.h: the editor's
// windows inside the host's, see HostWindow.h). Key codes and flags keep the
// Windows virtual-key numbers (Tab 9, Enter 13). A window is used by the thread that made it (the
// GUI thread, or a dialog's own thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gfx/RectPoint.h"
#include "platform/threads/DiedElsewhere.h"

namespace quillon::platform {

class Window;

struct ScrollBarState {
  bool shown = false;
  std::int32_t min = 0;
  std::int32_t max = 0;
  std::int32_t page = 0;
  std::int32_t pos = 0;
  // The largest position the bar can reach (a page of 0 counts as 1).
  std::int32_t Limit() const { return max - (page > 1 ? page - 1 : 0); }
};
enum class ScrollBar { horizontal, vertical };
// What a scroll bar asks for, as the window's own bars report it.
enum class ScrollCode : std::int32_t {
  lineUp = 0,
  lineDown = 1,
  pageUp = 2,
  pageDown = 3,
  thumbPosition = 4,
  thumbTrack = 5,
  top = 6,
  bottom = 7,
  endScroll = 8,
};
// The width of a vertical bar and the height of a horizontal one.
inline constexpr std::int32_t kScrollBarThickness = 16;
// One notch of a mouse wheel.
inline constexpr std::int32_t kWheelNotch = 120;

struct Menu;
struct MenuItem {
  std::u16string text;
  std::int32_t id = 0;
  bool checked = false;
  bool greyed = false;
  bool separator = false;
  bool columnBreak = false;
  std::shared_ptr<Menu> submenu;
};
struct Menu {
  std::vector<MenuItem> items;
};

// A tooltip tool: what a hit test answers for the point under the mouse.
struct ToolInfo {
  std::uint32_t flags = 0;
  Window* window = nullptr;  // the window the rect is relative to
  RECT rect{};
  std::int32_t id = 0;
  const void* code = nullptr;  // changes whenever the tip must change
};

class WindowHandler {
 public:
  virtual ~WindowHandler() = default;
  // The DC's clip is the invalid area.
  virtual void WmPaint(DC& /*dc*/) {}
  virtual void WmLButtonDown(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void WmLButtonUp(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void WmMouseMove(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  // The middle button: pastes the primary selection in a box that edits text.
  virtual void WmMButtonDown(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void WmKeyDown(std::uint32_t /*key*/, std::uint32_t /*repeat*/, std::uint32_t /*flags*/) {
  }
  virtual void WmKeyUp(std::uint32_t /*key*/, std::uint32_t /*repeat*/, std::uint32_t /*flags*/) {}
  virtual void WmChar(std::uint32_t /*character*/, std::uint32_t /*repeat*/,
                      std::uint32_t /*flags*/) {}
  virtual void WmCommand(std::int32_t /*id*/) {}
  // A context-menu request (right button or menu key) at the screen point.
  virtual void WmContextMenu(POINT /*screen*/) {}
  // From the window's own scroll bar; `position` is the thumb's for the thumb codes.
  virtual void WmScroll(ScrollBar /*bar*/, ScrollCode /*code*/, std::int32_t /*position*/) {}
  // A wheel turn of `delta` (kWheelNotch per notch; positive up, or right for the horizontal
  // wheel).
  virtual void WmMouseWheel(ScrollBar /*axis*/, std::int32_t /*delta*/) {}
  virtual void WmTimer(std::uint32_t /*id*/) {}
  virtual void WmKillFocus() {}
  // The window manager asks to close a top-level window of ours.
  virtual void WmClose() {}
  // A top-level window of ours was resized from outside (by the user through the window manager).
  virtual void WmSize(std::int32_t /*width*/, std::int32_t /*height*/) {}
  // The window became the focus window (after the old one heard WmKillFocus).
  virtual void WmSetFocus() {}
  // Tooltips: whether a tool lies under the client point; the text for the screen point (false:
  // not handled, no tip).
  virtual bool WmToolHitTest(std::int32_t /*x*/, std::int32_t /*y*/, ToolInfo& /*tool*/) {
    return false;
  }
  virtual bool WmToolNeedText(POINT /*screen*/, std::u16string& /*text*/) { return false; }
};

class Window {
 public:
  explicit Window(WindowHandler& handler) : handler_(&handler) {}
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  // Gives up the capture and the focus it holds.
  virtual ~Window();

  WindowHandler& Handler() const { return *handler_; }

  // Position and size in the parent's client coordinates; z-order kept.
  virtual void SetRect(const RECT& inParent) = 0;
  virtual void MoveBy(std::int32_t dx, std::int32_t dy) = 0;
  // Top or bottom of the siblings, without activation.
  virtual void Raise() = 0;
  virtual void Lower() = 0;
  virtual RECT ClientRect() const = 0;
  virtual POINT ScreenOrigin() const = 0;
  // Adds to the invalid area; the next paint covers it.
  virtual void Invalidate(const RECT& client, bool erase) = 0;
  void InvalidateAll(bool erase) { Invalidate(ClientRect(), erase); }
  // Paints the invalid area now.
  virtual void UpdateNow() = 0;
  // Moves the client pixels by (dx, dy) and invalidates the strips that come into view.
  virtual void ScrollContents(std::int32_t dx, std::int32_t dy) = 0;
  virtual void SetTimer(std::uint32_t id, std::uint32_t periodMs) = 0;
  virtual void KillTimer(std::uint32_t id) = 0;
  virtual ScrollBarState GetScrollBar(ScrollBar bar) const = 0;
  virtual void SetScrollBar(ScrollBar bar, const ScrollBarState& state) = 0;
  // Shows the menu and returns at once; the chosen item comes later as WmCommand.
  virtual void TrackPopup(std::shared_ptr<const Menu> menu, POINT screen) = 0;
  virtual void SetTooltipMaxWidth(std::int32_t pixels) = 0;
  // The id foreign code is handed to put windows of its own into this one (an X11 window id; a
  // process-unique number for a headless window, which nothing can draw into).
  virtual std::uintptr_t NativeHandle() const = 0;
  // Whether the window uses typed keys (an edit box, an on-screen keyboard): only such a window
  // takes the keyboard from the host's window (the X11 backend), and only while it has the focus.
  void SetTakesKeys(bool on) { takesKeys_ = on; }
  bool TakesKeys() const { return takesKeys_; }
  // Where text an input method commits after the window went lands (its server held keys typed
  // into it when it closed): the owner's, called once at most, on this thread.
  using LateText = std::function<void(const std::u32string&)>;
  void SetLateText(LateText late) { lateText_ = std::move(late); }
  LateText TakeLateText() { return std::exchange(lateText_, {}); }
  // Whether a key this window gets may be meant for `other`: both take keys from one keyboard
  // focus (the X11 backend: one display connection, one editor). A key never goes to a window
  // of another editor, whatever has the focus when it comes.
  virtual bool SharesKeysWith(const Window& /*other*/) const { return true; }
  // The keys typed into the window that its backend still holds back (the X11 backend: until
  // other editors have read the input before them) go to its handler now: it is about to go.
  virtual void TakeHeldKeys() {}

 private:
  friend void SetCaptureWindow(Window* window);
  friend void SetFocusWindow(Window* window);
  friend void LoseFocusBeforeDestroy(Window* window);

  WindowHandler* handler_;
  bool takesKeys_ = false;
  LateText lateText_;
  // Whether a thread's focus names the window (set and cleared as the focus moves, by the thread
  // that uses it; read where the window is destroyed, which may be another thread once that one
  // stopped using it).
  bool focused_ = false;
  // The thread whose capture or focus named this window (Window.cpp).
  DiedElsewhere::Namer namer_;
};

// The calling thread's mouse capture and keyboard focus (null: none; a window that died on another
// thread is none). Moving the focus tells the window that loses it (WmKillFocus), then the one
// that gains it (WmSetFocus), unless the loser's handler moved the focus elsewhere meanwhile.
void SetCaptureWindow(Window* window);
void ReleaseCaptureWindow();
Window* CaptureWindow();
void SetFocusWindow(Window* window);
Window* FocusWindow();
// For a window about to be destroyed, while its handler is still whole: when it holds the focus
// it loses it first, its handler hearing WmKillFocus once, as the system tells a focused window
// that is destroyed; what the handler holds (an edit box's text, with the keys typed into it that
// were still held back) is settled before it goes.
// Works on the thread that destroys it, also when another thread's focus named it.
void LoseFocusBeforeDestroy(Window* window);

// A new child window of `parent` (null: a top window at its screen position) on the parent's
// backend (headless for none), visible, sending its messages to `handler`.
std::unique_ptr<Window> CreateChildWindow(Window* parent, const RECT& rect, WindowHandler& handler);

}  // namespace quillon::platform
