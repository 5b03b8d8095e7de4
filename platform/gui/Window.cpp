#include "platform/gui/Window.h"

#include "platform/gui/HeadlessWindow.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {
// Per thread, as the system keeps them per input queue: a dialog on a thread of its own has its
// own focus and capture, and never reaches into the editor's windows on the GUI thread.
thread_local Window* gCapture = nullptr;
thread_local Window* gFocus = nullptr;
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
  if (window && gFocus == window) window->Handler().WmSetFocus();
}

Window* FocusWindow() { return gFocus; }

std::unique_ptr<Window> CreateChildWindow(Window* parent, const RECT& rect,
                                          WindowHandler& handler) {
  if (std::unique_ptr<Window> x11 = CreateX11Child(parent, rect, handler)) return x11;
  return std::make_unique<HeadlessWindow>(dynamic_cast<HeadlessWindow*>(parent), rect, handler);
}

}  // namespace quillon::platform
