#include "panel/controls/native/CNativeControl.h"

#include "platform/gui/controls/MessageScope.h"

namespace quillon {

using platform::controls::MessageScope;

void CNativeControl::CreateControlWindow() {
  if (!Wnd()) CreateWnd();
  core_.Attach(Wnd());
}

void CNativeControl::Hide() {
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

void CNativeControl::WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  MessageScope scope;
  MsgLButtonDown(flags, x, y);
}

void CNativeControl::WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  MessageScope scope;
  MsgLButtonUp(flags, x, y);
}

void CNativeControl::WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  MessageScope scope;
  core_.MouseMove(flags, x, y);
}

void CNativeControl::WmKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) {
  MessageScope scope;
  MsgKeyDown(key);
}

void CNativeControl::WmKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) {
  MessageScope scope;
  MsgKeyUp(key);
}

void CNativeControl::WmChar(std::uint32_t character, std::uint32_t, std::uint32_t) {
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
