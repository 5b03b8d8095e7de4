#pragma once
// The base of our own window controls (edit box, drop-down list, buttons, track bar): the state
// and the default handling of one control, drawn by us through a DC, the same on every window
// backend. A core does not own its window: whoever shows the control makes the window, sends its
// messages to the core's handlers (the default handling; an owner may act before or after) and
// attaches it while it exists. ControlWindow.h shows a core on a window of its own. GUI thread.

#include <cstdint>
#include <memory>

#include "platform/gfx/DC.h"
#include "platform/gfx/Font.h"
#include "platform/gui/VirtualKeys.h"
#include "platform/gui/Window.h"

namespace quillon::platform::controls {

// The system's metrics and colours the controls are drawn with (surface colours 0x00RRGGBB, text
// colours as window colours 0x00BBGGRR).
inline constexpr std::int32_t kEdge = 2;  // the sunken edge's thickness
inline constexpr std::uint32_t kFaceColour = 0xF0F0F0;
inline constexpr std::uint32_t kWindowColour = 0xFFFFFF;
inline constexpr std::uint32_t kBorderColour = 0x7A7A7A;
inline constexpr std::uint32_t kShadowColour = 0xA0A0A0;
inline constexpr std::uint32_t kHighlightColour = 0x0078D7;
inline constexpr std::uint32_t kTextColour = 0x000000;
inline constexpr std::uint32_t kHighlightTextColour = 0xFFFFFF;
inline constexpr std::uint32_t kGreyTextColour = 0x6D6D6D;
inline constexpr std::uint32_t kButtonFaceColour = 0xE1E1E1;
inline constexpr std::uint32_t kButtonFrameColour = 0xADADAD;

class ControlCore {
 public:
  virtual ~ControlCore();
  ControlCore() = default;
  ControlCore(const ControlCore&) = delete;
  ControlCore& operator=(const ControlCore&) = delete;

  // The window that shows the control, or null. Repaints it whole.
  virtual void Attach(Window* window);
  Window* GetWindow() const { return window_; }
  void SetFont(std::shared_ptr<Font> font);
  const std::shared_ptr<Font>& GetFont() const { return font_; }
  bool HasFocus() const { return focused_; }
  // The window's client rect; without a window, the size set below at (0, 0).
  RECT Client() const;
  // The size of a core that its owner draws inside a window of the owner's own.
  void SetClientSize(std::int32_t width, std::int32_t height) { size_ = {width, height}; }
  // Gives the window the keyboard focus (WmSetFocus follows).
  void TakeFocus();
  void Redraw();

  // The default handling of the window's messages.
  virtual void Paint(DC& dc) = 0;
  virtual void LButtonDown(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void LButtonUp(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void MButtonDown(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void MouseMove(std::uint32_t /*flags*/, std::int32_t /*x*/, std::int32_t /*y*/) {}
  virtual void KeyDown(std::uint32_t /*key*/) {}
  virtual void KeyUp(std::uint32_t /*key*/) {}
  virtual void Char(std::uint32_t /*character*/) {}
  virtual void MouseWheel(std::int32_t /*delta*/) {}
  virtual void SetFocus();
  virtual void KillFocus();

 protected:
  // The line height of the font (16 without one).
  std::int32_t LineHeight() const;
  bool HasCapture() const { return window_ && CaptureWindow() == window_; }
  void Capture();
  void Release();

  std::shared_ptr<Font> font_;
  Window* window_ = nullptr;
  POINT size_{};
  bool focused_ = false;
};

// Draws `text` in the font with its top-left corner at (x, y), clipped to `clip` (logical).
void DrawText(DC& dc, const std::shared_ptr<Font>& font, std::int32_t x, std::int32_t y,
              std::u16string_view text, std::uint32_t windowColour, const RECT& clip);
// A 1-pixel frame inside `r`.
void FrameRect(DC& dc, const RECT& r, std::uint32_t colour);
// Surface colour 0x00RRGGBB as a window colour 0x00BBGGRR.
constexpr std::uint32_t ToWindowColour(std::uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

}  // namespace quillon::platform::controls
