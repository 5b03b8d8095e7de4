#include "platform/gui/Window.h"

#include "platform/gui/HeadlessWindow.h"

namespace quillon::platform {

namespace {
Window* gCapture = nullptr;
Window* gFocus = nullptr;
}  // namespace

Window::~Window() {
  if (gCapture == this) gCapture = nullptr;
  if (gFocus == this) gFocus = nullptr;
}

void SetCaptureWindow(Window* window) { gCapture = window; }
void ReleaseCaptureWindow() { gCapture = nullptr; }
Window* CaptureWindow() { return gCapture; }

void SetFocusWindow(Window* window) {
  if (gFocus == window) return;
  Window* old = gFocus;
  gFocus = window;
  if (old) old->Handler().WmKillFocus();
}

Window* FocusWindow() { return gFocus; }

std::unique_ptr<Window> CreateChildWindow(Window* parent, const RECT& rect,
                                          WindowHandler& handler) {
  return std::make_unique<HeadlessWindow>(dynamic_cast<HeadlessWindow*>(parent), rect, handler);
}

}  // namespace quillon::platform
