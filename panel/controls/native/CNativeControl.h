#pragma once
// The base of the panel's native controls: a window object whose window shows one of our own
// control cores (platform/gui/controls). The window exists from Show to Hide; its messages go to
// the hooks below, each inside a control MessageScope, whose defaults are the core's own handling.
// Keys that reach the panel's window while this object has the panel's focus take the same hooks;
// keys that reach this window while another window of the same editor has the focus (a backend
// whose keyboard stayed here after the focus moved on) go to that window; a key typed here before
// the focus went to another editor stays here.
// Tooltip requests keep the window object's tile handling. GUI thread only.

#include "panel/window/CWndOb.h"
#include "platform/gui/controls/ControlCore.h"

namespace quillon {

class CNativeControl : public CWndOb {
 public:
  explicit CNativeControl(platform::controls::ControlCore& core) : core_(core) {}

  void Hide() override;
  void OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void OnChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override;
  // The panel's focus moved to another object: the keyboard goes back to the owning window, whose
  // gain of the focus sends this window its kill-focus message; without the keyboard here,
  // MsgPanelFocusLost.
  void OnKillFocus() override;

  void WmPaint(platform::DC& dc) override { core_.Paint(dc); }
  void WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmMButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void WmKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void WmKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override;
  void WmMouseWheel(platform::ScrollBar bar, std::int32_t delta) override;
  void WmSetFocus() override;
  void WmKillFocus() override;

 protected:
  // Makes the window (as CWndOb::CreateWnd) and attaches the core to it.
  void CreateControlWindow();
  bool HasWindowFocus() const { return Wnd() && platform::FocusWindow() == Wnd(); }
  platform::WindowHandler* KeysBelongElsewhere() const;

  virtual void MsgLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
    core_.LButtonDown(flags, x, y);
  }
  virtual void MsgLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
    core_.LButtonUp(flags, x, y);
  }
  virtual void MsgKeyDown(std::uint32_t key) { core_.KeyDown(key); }
  virtual void MsgKeyUp(std::uint32_t key) { core_.KeyUp(key); }
  virtual void MsgChar(std::uint32_t character) { core_.Char(character); }
  virtual void MsgSetFocus() { core_.SetFocus(); }
  // The core's handling, then the window object's (the panel's focus leaves too).
  virtual void MsgKillFocus();
  virtual void MsgPanelFocusLost() {}

 private:
  platform::controls::ControlCore& core_;
};

}  // namespace quillon
