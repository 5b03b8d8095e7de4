/*
 * Connects a window object to the control core that draws it and handles its input. Window
 * messages enter at the Wm methods, which open a MessageScope and then call either a Msg hook that
 * derived controls override or the core directly. Keys sent by the panel join the same path
 * through OnKeyDown, OnKeyUp and OnChar. The core is attached to the window in CreateControlWindow
 * and detached in Hide.
 */
#include "panel/controls/native/CNativeControl.h"

#include "panel/visual/PanelState.h"
#include "platform/gui/controls/MessageScope.h"

namespace quillon {

using platform::controls::MessageScope;

void CNativeControl::CreateControlWindow() {
  // An existing window is kept, so showing a control twice does not make a second one.
  if (!Wnd()) CreateWnd();
  core_.Attach(Wnd());
}

void CNativeControl::Hide() {
  // Detached first, so that the core no longer refers to the window when the base hides it.
  core_.Attach(nullptr);
  CWndOb::Hide();
}

void CNativeControl::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  WmKeyDown(key, repeat, flags);
}

void CNativeControl::OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  WmKeyUp(key, repeat, flags);
}

void CNativeControl::OnChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {
  WmChar(character, repeat, flags);
}

void CNativeControl::OnKillFocus() {
  MessageScope scope;
  // Without the keyboard here, giving it away would send this window no kill-focus message, so the
  // panel's part is done directly.
  if (!HasWindowFocus()) {
    CVisualOb::OnKillFocus();
    MsgPanelFocusLost();
    return;
  }
  CWndOb* owner = OwningWindowObject();
  platform::SetFocusWindow(owner ? owner->Wnd() : nullptr);
}

void CNativeControl::MsgKillFocus() {
  core_.KillFocus();
  // Skipped when the panel's focus already belongs to another object, as it is then no longer this
  // one's to give up.
  if (Panel().focusOwner == this) CVisualOb::OnKillFocus();
}

void CNativeControl::WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  MessageScope scope;
  MsgLButtonDown(flags, x, y);
}

void CNativeControl::WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  MessageScope scope;
  MsgLButtonUp(flags, x, y);
}

void CNativeControl::WmMButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  MessageScope scope;
  // Middle button, mouse movement and wheel go straight to the core without a Msg hook; a derived
  // control that wants them has to override the Wm method and open its own scope.
  core_.MButtonDown(flags, x, y);
}

void CNativeControl::WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  MessageScope scope;
  core_.MouseMove(flags, x, y);
}

// Null means the key is handled here: nothing has the focus, this object has no window, the focus
// is already here, or the focused window does not share keys with this one.
platform::WindowHandler* CNativeControl::KeysBelongElsewhere() const {
  platform::Window* focus = platform::FocusWindow();
  return focus && Wnd() && focus != Wnd() && Wnd()->SharesKeysWith(*focus) ? &focus->Handler()
                                                                           : nullptr;
}

void CNativeControl::WmKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  // Passed on before a scope is opened, since the message is then the other handler's. If that is
  // a native control too, its own check finds the focus at itself and the key goes no further.
  if (platform::WindowHandler* other = KeysBelongElsewhere())
    return other->WmKeyDown(key, repeat, flags);
  MessageScope scope;
  MsgKeyDown(key);
}

void CNativeControl::WmKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  if (platform::WindowHandler* other = KeysBelongElsewhere())
    return other->WmKeyUp(key, repeat, flags);
  MessageScope scope;
  MsgKeyUp(key);
}

void CNativeControl::WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {
  if (platform::WindowHandler* other = KeysBelongElsewhere())
    return other->WmChar(character, repeat, flags);
  MessageScope scope;
  MsgChar(character);
}

void CNativeControl::WmMouseWheel(platform::ScrollBar, std::int32_t delta) {
  MessageScope scope;
  core_.MouseWheel(delta);
}

void CNativeControl::WmSetFocus() {
  MessageScope scope;
  MsgSetFocus();
}

void CNativeControl::WmKillFocus() {
  MessageScope scope;
  MsgKillFocus();
}

}  // namespace quillon
