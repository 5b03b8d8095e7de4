/*
 * Holds the state that controls share: the attached window, the font and a copy of the focus
 * state. Focus messages update focused_, and changes of state call Redraw, which only invalidates
 * the window, so drawing happens at its next paint. Mouse capture belongs to the thread, so it is
 * released just when this control's window holds it.
 */
#include "platform/gui/controls/ControlCore.h"

#include "platform/gfx/Rects.h"

namespace quillon::platform::controls {

namespace {
constexpr std::int32_t kDefaultLineHeight = 16;
}

ControlCore::~ControlCore() {
  if (HasCapture()) ReleaseCaptureWindow();
}

void ControlCore::Attach(Window* window) {
  // Must come before window_ changes, because HasCapture compares the capture with it.
  if (!window && HasCapture()) ReleaseCaptureWindow();
  window_ = window;
  // The window may already have the focus, and then no focus message would follow to set the flag.
  focused_ = window && FocusWindow() == window;
  Redraw();
}

void ControlCore::SetFont(std::shared_ptr<Font> font) {
  font_ = std::move(font);
  Redraw();
}

RECT ControlCore::Client() const {
  return window_ ? window_->ClientRect() : RECT{0, 0, size_.x, size_.y};
}

void ControlCore::TakeFocus() {
  if (window_ && FocusWindow() != window_) SetFocusWindow(window_);
}

void ControlCore::Redraw() {
  if (window_) window_->InvalidateAll(true);
}

void ControlCore::SetFocus() {
  focused_ = true;
  Redraw();
}

void ControlCore::KillFocus() {
  focused_ = false;
  if (HasCapture()) ReleaseCaptureWindow();
  Redraw();
}

std::int32_t ControlCore::LineHeight() const {
  if (!font_) return kDefaultLineHeight;
  const std::int32_t h = font_->Ascent() + font_->Descent();
  // The result is above zero, so callers can divide by it to count rows.
  return h > 0 ? h : kDefaultLineHeight;
}

void ControlCore::Capture() {
  if (window_) SetCaptureWindow(window_);
}

void ControlCore::Release() {
  if (HasCapture()) ReleaseCaptureWindow();
}

void DrawText(DC& dc, const std::shared_ptr<Font>& font, std::int32_t x, std::int32_t y,
              std::u16string_view text, std::uint32_t windowColour, const RECT& clip) {
  if (!font || text.empty()) return;
  const RECT oldClip = dc.DeviceClip();
  dc.IntersectClipRect(clip);
  const std::shared_ptr<Font> old = dc.SelectFont(font);
  const std::uint32_t oldAlign = dc.SetTextAlign(kTextAlignLeft | kTextAlignTop);
  const std::uint32_t oldColour = dc.SetTextColor(windowColour);
  const BackgroundMode oldMode = dc.SetBkMode(BackgroundMode::transparent);
  dc.TextOut(x, y, text);
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColour);
  dc.SetTextAlign(oldAlign);
  dc.SelectFont(old);
  dc.SetDeviceClip(oldClip);
}

void FrameRect(DC& dc, const RECT& r, std::uint32_t colour) {
  // An empty rect would otherwise still get strips: with left and right both 0, the left edge
  // would fill column 0.
  if (IsRectEmpty(r)) return;
  dc.FillRect({r.left, r.top, r.right, r.top + 1}, colour);
  dc.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, colour);
  dc.FillRect({r.left, r.top, r.left + 1, r.bottom}, colour);
  dc.FillRect({r.right - 1, r.top, r.right, r.bottom}, colour);
}

}  // namespace quillon::platform::controls
