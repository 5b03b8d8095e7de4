#pragma once
// The X11 backend of the window layer: our own child windows on our own display connection,
// their client pixels kept in a surface that a paint fills through the handler and XPutImage puts
// on the screen. Input becomes the same handler calls as the headless backend's: button 1, motion,
// keys as Windows virtual-key codes with their characters, focus in and out. Timers fire from the
// pump. The right button asks for the context menu and buttons 4 to 7 turn the wheels. Popup menus
// show in windows of our own (X11PopupMenu); scroll-bar state is kept as a model (drawing the bars
// is still to come).
// GUI thread.

#include <cstdint>
#include <map>
#include <memory>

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

  const std::shared_ptr<X11Connection>& Connection() const { return connection_; }
  unsigned long Id() const { return id_; }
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

class X11Window final : public Window {
 public:
  // A child of the parent, or a popup: a window on the screen the window manager leaves alone.
  enum class Kind { child, popup };

  X11Window(std::shared_ptr<X11Connection> connection, unsigned long parentId, const RECT& rect,
            WindowHandler& handler, Kind kind = Kind::child);
  ~X11Window() override;

  unsigned long Id() const { return id_; }
  // False once the server destroyed the window (its parent went first).
  bool Exists() const { return !gone_; }
  void Dispatch(const _XEvent& event);
  void FireDueTimers(std::uint32_t now);
  // A popup menu of this window that closed: its choice goes to the handler as WmCommand.
  void FinishPopup();
  // The popup menu on the screen, or null.
  X11PopupMenu* Popup() const { return popup_.get(); }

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

  const std::shared_ptr<X11Connection>& Connection() const { return connection_; }

 private:
  struct Timer {
    std::uint32_t period;
    std::uint32_t due;
  };
  void Put(const RECT& client);
  void OnKey(const _XEvent& event, bool down);
  void OnOtherButton(const _XEvent& event);

  std::shared_ptr<X11Connection> connection_;
  unsigned long id_ = 0;
  _XGC* gc_ = nullptr;
  RECT rect_;
  Surface pixels_;
  RECT invalid_{};
  bool gone_ = false;
  std::map<std::uint32_t, Timer> timers_;
  ScrollBarState bars_[2];
  std::shared_ptr<const Menu> menu_;
  std::unique_ptr<X11PopupMenu> popup_;
  std::int32_t tooltipMaxWidth_ = -1;
};

// A child of an X11 window of ours or of the host's; null when `parent` is neither.
std::unique_ptr<Window> CreateX11Child(Window* parent, const RECT& rect, WindowHandler& handler);

}  // namespace quillon::platform
