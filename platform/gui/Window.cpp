#include "platform/gui/Window.h"

#include <utility>

#include "platform/gui/HeadlessWindow.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {
// Per thread, as the system keeps them per input queue: a dialog on a thread of its own has its
// own focus and capture, and never reaches into the editor's windows on the GUI thread.
thread_local Window* gCapture = nullptr;
thread_local Window* gFocus = nullptr;
// How many deaths of windows named elsewhere this thread's capture and focus are rid of.
thread_local std::uint64_t tSeen = 0;
// A host may close an instance on another thread than its editor's, without closing the editor.
constinit DiedElsewhere gDeaths;

void Scrub() { gDeaths.Scrub(tSeen, gCapture, gFocus); }
}  // namespace

Window::~Window() {
  if (gCapture == this) gCapture = nullptr;
  if (gFocus == this) gFocus = nullptr;
  gDeaths.Died(this, namer_);
}

void SetCaptureWindow(Window* window) {
  Scrub();
  if (window) window->namer_.Named();
  gCapture = window;
}

void ReleaseCaptureWindow() { gCapture = nullptr; }

Window* CaptureWindow() {
  Scrub();
  return gCapture;
}

void SetFocusWindow(Window* window) {
  Scrub();
  if (gFocus == window) return;
  Window* old = gFocus;
  if (window) {
    window->namer_.Named();
    window->focused_ = true;
  }
  gFocus = window;
  if (old) {
    old->focused_ = false;
    old->Handler().WmKillFocus();
  }
  if (window && gFocus == window) window->Handler().WmSetFocus();
}

Window* FocusWindow() {
  Scrub();
  return gFocus;
}

void LoseFocusBeforeDestroy(Window* window) {
  if (!window || !window->focused_) return;
  window->TakeHeldKeys();
  // A key may have moved the focus on (Tab) and told it already.
  if (!std::exchange(window->focused_, false)) return;
  // Another thread's focus that named it forgets it once it died (DiedElsewhere).
  if (gFocus == window) gFocus = nullptr;
  window->Handler().WmKillFocus();
}

std::unique_ptr<Window> CreateChildWindow(Window* parent, const RECT& rect,
                                          WindowHandler& handler) {
  if (std::unique_ptr<Window> x11 = CreateX11Child(parent, rect, handler)) return x11;
  return std::make_unique<HeadlessWindow>(dynamic_cast<HeadlessWindow*>(parent), rect, handler);
}

}  // namespace quillon::platform
