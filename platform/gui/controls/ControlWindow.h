#pragma once
// A control core shown in a window of its own: the window's messages go to the core's default
// handling, each inside a MessageScope. For controls without an owner that intercepts their
// messages, and for tests of the cores. GUI thread only.

#include <memory>
#include <utility>

#include "platform/gui/Window.h"
#include "platform/gui/controls/ControlCore.h"
#include "platform/gui/controls/MessageScope.h"

namespace quillon::platform::controls {

template <class Core>
class ControlWindow final : public WindowHandler {
 public:
  // A child of `parent` at `rect` (parent client coordinates).
  ControlWindow(Window* parent, const RECT& rect)
      : window_(CreateChildWindow(parent, rect, *this)) {
    core_.Attach(window_.get());
  }
  ~ControlWindow() override { core_.Attach(nullptr); }

  Core& Control() { return core_; }
  Window& Wnd() { return *window_; }

  void WmPaint(DC& dc) override { core_.Paint(dc); }
  void WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    MessageScope scope;
    core_.LButtonDown(flags, x, y);
  }
  void WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    MessageScope scope;
    core_.LButtonUp(flags, x, y);
  }
  void WmMButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    MessageScope scope;
    core_.MButtonDown(flags, x, y);
  }
  void WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    MessageScope scope;
    core_.MouseMove(flags, x, y);
  }
  void WmKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) override {
    MessageScope scope;
    core_.KeyDown(key);
  }
  void WmKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) override {
    MessageScope scope;
    core_.KeyUp(key);
  }
  void WmChar(std::uint32_t character, std::uint32_t, std::uint32_t) override {
    MessageScope scope;
    core_.Char(character);
  }
  void WmMouseWheel(ScrollBar, std::int32_t delta) override {
    MessageScope scope;
    core_.MouseWheel(delta);
  }
  void WmSetFocus() override {
    MessageScope scope;
    core_.SetFocus();
  }
  void WmKillFocus() override {
    MessageScope scope;
    core_.KillFocus();
  }

 private:
  Core core_;
  std::unique_ptr<Window> window_;
};

}  // namespace quillon::platform::controls
