#pragma once
// The X11 backend of the window layer: our own child windows on our own display connection,
// their client pixels kept in a surface that a paint fills through the handler and XPutImage puts
// on the screen. Input becomes the same handler calls as the headless backend's: button 1, motion,
// keys as Windows virtual-key codes with the characters the input method makes of them (none with
// Ctrl or Alt held), focus in and out. Timers fire from the pump. The middle button pastes, the
// right button asks for the context menu and buttons 4 to 7 turn the wheels. Popup
// menus (X11PopupMenu), scroll bars (X11ScrollBar) and tooltips (X11Tooltip) show in windows of
// our own: a tooltip comes kTipDelayMs after the pointer rests on a tool the handler names
// (WmToolHitTest) with the text it gives (WmToolNeedText), and goes when the pointer leaves the
// tool or the window, on a press or a key, or after kTipShowMs. The window manager's close
// request becomes WmClose. GUI thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/gfx/Surface.h"
#include "platform/gui/HostWindow.h"

union _XEvent;
struct _XGC;

namespace quillon::platform {

class X11Connection;

// The host's window on our connection: only a parent, never drawn into or destroyed by us.
class X11HostWindow final : public HostWindow {
 public:
  X11HostWindow(std::shared_ptr<X11Connection> connection, unsigned long id);
  // Ends the modals this editor started, and every modal when it is the last editor.
  ~X11HostWindow() override;

  const std::shared_ptr<X11Connection>& Connection() const { return connection_; }
  unsigned long Id() const { return id_; }
  // The editor's windows, then the modals (X11Modals.h).
  void PumpEvents() override;

  void SetRect(const RECT&) override {}
  void MoveBy(std::int32_t, std::int32_t) override {}
  void Raise() override {}
  void Lower() override {}
  RECT ClientRect() const override;
  POINT ScreenOrigin() const override;
  void Invalidate(const RECT&, bool) override {}
  void UpdateNow() override {}
  void ScrollContents(std::int32_t, std::int32_t) override {}
  void SetTimer(std::uint32_t, std::uint32_t) override {}
  void KillTimer(std::uint32_t) override {}
  ScrollBarState GetScrollBar(ScrollBar) const override { return {}; }
  void SetScrollBar(ScrollBar, const ScrollBarState&) override {}
  void TrackPopup(std::shared_ptr<const Menu>, POINT) override {}
  void SetTooltipMaxWidth(std::int32_t) override {}
  std::uintptr_t NativeHandle() const override { return id_; }

 private:
  std::shared_ptr<X11Connection> connection_;
  unsigned long id_;
};

class X11PopupMenu;
class X11ScrollBar;
class X11Tooltip;

class X11Window final : public Window {
 public:
  // A child of the parent; a popup: a window on the screen the window manager leaves alone; a
  // part: a child that a press does not give the focus (a scroll bar of its parent's); a top: a
  // titled window on the screen whose size the user sets; a dialog: a titled window on the screen
  // of a fixed size. Tops and dialogs come up only through Map, once their creator has given the
  // window manager its hints (X11TopLevel.h); the others come up at once.
  enum class Kind { child, popup, part, top, dialog };

  X11Window(std::shared_ptr<X11Connection> connection, unsigned long parentId, const RECT& rect,
            WindowHandler& handler, Kind kind = Kind::child);
  ~X11Window() override;

  unsigned long Id() const { return id_; }
  // Puts a top or dialog window on the screen.
  void Map();
  // False once the server destroyed the window (its parent went first) or went itself.
  bool Exists() const { return !gone_; }
  // The connection was lost: the window is gone with its server.
  void Lose() { gone_ = true; }
  void Dispatch(const _XEvent& event);
  // Whether a focus event's detail says that its window itself took or lost the focus. The others
  // do not: NotifyPointer (with the focus at PointerRoot, where keys go as the pointer moves, and
  // the pointer's window when a press sets the focus) and the virtual ones (the focus passed on
  // to or from a window inside this one, as when a press on a control puts it there).
  static bool OwnFocusChange(int detail);
  void FireDueTimers(std::uint32_t now);
  // A popup menu of this window that closed: its choice goes to the handler as WmCommand.
  void FinishPopup();
  // The popup menu on the screen, or null.
  X11PopupMenu* Popup() const { return popup_.get(); }
  // The bar's window while the bar is shown, else null.
  X11ScrollBar* Bar(ScrollBar bar) const { return bars_[static_cast<int>(bar)].get(); }
  // The tooltip on the screen, or null.
  X11Tooltip* Tooltip() const { return tip_.get(); }
  // Frees the bars hidden since the last call (a bar may hide itself from its own handler).
  void DropHiddenBars();

  static constexpr std::uint32_t kTipDelayMs = 500;
  static constexpr std::uint32_t kTipShowMs = 5000;
  // Below the pointer, clear of its arrow.
  static constexpr std::int32_t kTipBelowPointer = 20;

  void SetRect(const RECT& inParent) override;
  void MoveBy(std::int32_t dx, std::int32_t dy) override;
  void Raise() override;
  void Lower() override;
  RECT ClientRect() const override;
  POINT ScreenOrigin() const override;
  void Invalidate(const RECT& client, bool erase) override;
  void UpdateNow() override;
  void ScrollContents(std::int32_t dx, std::int32_t dy) override;
  void SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  void KillTimer(std::uint32_t id) override;
  ScrollBarState GetScrollBar(ScrollBar bar) const override;
  void SetScrollBar(ScrollBar bar, const ScrollBarState& state) override;
  void TrackPopup(std::shared_ptr<const Menu> menu, POINT screen) override;
  void SetTooltipMaxWidth(std::int32_t pixels) override { tooltipMaxWidth_ = pixels; }
  // Sent to the server first, so that another connection finds the window.
  std::uintptr_t NativeHandle() const override;
  bool SharesKeysWith(const Window& other) const override;
  void TakeHeldKeys() override;

  const std::shared_ptr<X11Connection>& Connection() const { return connection_; }
  // The host's window this window lies inside (0: none, a window of our own on the screen; a
  // child of ours inherits its parent's). Such a window selects no keys: they go on to the host's
  // window, unless the window edits text and has the focus (SelectKeys). A key it gets that nobody
  // uses is sent on to the host's window.
  void SetHost(unsigned long hostId);
  unsigned long HostId() const { return hostId_; }
  void SelectKeys(bool on);

 private:
  struct Timer {
    std::uint32_t period;
    std::uint32_t due;
  };
  void Put(const RECT& client);
  void OnKey(const _XEvent& event, bool down);
  void PassOn(const _XEvent& event);
  void OnOtherButton(const _XEvent& event);
  void TrackTooltip(std::int32_t x, std::int32_t y);
  void ServeTooltip(std::uint32_t now);
  void HideTooltip();
  void PlaceBars();
  // The window manager gave a top window this size.
  void Resized(std::int32_t width, std::int32_t height);
  // A press asks the server for the focus; its focus event comes after the press's handler ran,
  // and leaves the focus where that handler put it (a control opening in place and taking it).
  void TakeInputFocus();

  std::shared_ptr<X11Connection> connection_;
  unsigned long id_ = 0;
  _XGC* gc_ = nullptr;
  RECT rect_;
  Surface pixels_;
  RECT invalid_{};
  bool gone_ = false;
  bool focusEchoDue_ = false;
  const Window* focusAtPress_ = nullptr;  // compared only, never used
  Kind kind_;
  unsigned long hostId_ = 0;
  // Key codes whose press went on to the host: their release follows.
  std::set<unsigned> passedOn_;
  std::map<std::uint32_t, Timer> timers_;
  ScrollBarState barStates_[2];
  std::unique_ptr<X11ScrollBar> bars_[2];
  std::vector<std::unique_ptr<X11ScrollBar>> hiddenBars_;
  std::shared_ptr<const Menu> menu_;
  std::unique_ptr<X11PopupMenu> popup_;
  std::int32_t tooltipMaxWidth_ = -1;
  // The tool under the pointer (its hit code), whether its tip is still to come and when.
  const void* tipTool_ = nullptr;
  bool tipPending_ = false;
  std::uint32_t tipDue_ = 0;
  POINT tipPoint_{};
  std::unique_ptr<X11Tooltip> tip_;
};

// A child of an X11 window of ours or of the host's; null when `parent` is neither.
std::unique_ptr<Window> CreateX11Child(Window* parent, const RECT& rect, WindowHandler& handler);

}  // namespace quillon::platform
