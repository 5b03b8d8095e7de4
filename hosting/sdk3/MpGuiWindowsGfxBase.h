#pragma once
// The own-window drawing bases of a GUI part (for the own-window host, IMpGraphicsHostWinGdi):
// measure answers the offered size clamped to 15..100 pixels and arrange keeps the rectangle
// (moving an open window with it). openWindow registers the window class "DefaultMpWClass"
// (style 3, the base's window procedure) when it is the process's first open window, makes a
// child window of that class (style 0x50000000) at the kept rectangle inside the host's window,
// keeps the part with the window and answers the window; closeWindow destroys it, and the last
// open window unregisters the class. The window procedure hands the window's messages to the part
// kept with it: paint (the part paints its pixels in OnPaint, which then go to the window), the
// left button and mouse moves (OnLButtonDown, OnLButtonUp, OnMouseMove, nothing in the base), its
// timers (OnTimer, nothing in the base), close (OnClose: the base destroys the window) and
// destroy (the window is gone, however it went). The part repaints through Invalidate at once
// (the repaint also pumps the library's windows, which the host pumps on its GUI timer ticks
// through MP_PumpWindows) and takes and tests the pointer capture.
//
// MpGuiWindowsGfxBase asks for IMpUserInterfaceHost and IMpGraphicsHostWinGdi, QnGuiWindowsGfxBase
// also for IQnGraphicsHostWinGdi; a host without them is refused by throwing kHostNotSupported.
// Windows need an X server the part's window can open (MpWindows.h); without one openWindow
// answers -1 and the part stays windowless. GUI thread only.

#include <cstdint>

#include "hosting/sdk3/MpGuiBase.h"
#include "hosting/sdk3/MpWindows.h"
#include "hosting/sdk3/QnGuiGraphicsBases.h"

namespace quillon::qnsdk {

class MpGuiWindowsGfxBase : public MpGuiBase, public IMpGraphicsWinGdi, public MpLayoutPart {
 public:
  static constexpr char kWindowClass[] = "DefaultMpWClass";
  static constexpr std::uint32_t kClassStyle = kCsRedrawOnResize;
  static constexpr std::uint32_t kWindowStyle = kWsChild | kWsVisible;

  explicit MpGuiWindowsGfxBase(IMpUnknown* host = nullptr);
  // Closes the window when the host did not.
  ~MpGuiWindowsGfxBase() override;

  std::int32_t queryInterface(const MpGuid& iid, void** object) override;
  std::int32_t addRef() override { return MpGuiBase::addRef(); }
  std::int32_t release() override { return MpGuiBase::release(); }
  std::int32_t setHost(IMpUnknown* host) override;

  std::int32_t measure(std::int32_t availableWidth, std::int32_t availableHeight,
                       std::int32_t* width, std::int32_t* height) override {
    return Measure(availableWidth, availableHeight, width, height);
  }
  std::int32_t arrange(const MpRect* rect) override;
  // -1 when the part has a window already or none can be made.
  std::int32_t openWindow(std::uintptr_t parent, std::uintptr_t* window) override;
  std::int32_t closeWindow() override;

  IMpGraphicsHostWinGdi* GraphicsHost() const { return graphicsHost_; }
  // The part's window, or 0 while closed.
  std::uintptr_t Window() const { return window_; }
  // Repaints the window now.
  void Invalidate();
  void SetCapture() { CaptureMpPointer(window_); }
  void ReleaseCapture();
  bool HasCapture() const { return window_ != 0 && MpPointerCapture() == window_; }
  // The window's timer `id` (see SetMpTimer); false while closed.
  bool SetTimer(std::uint32_t id, std::int32_t intervalMs) {
    return SetMpTimer(window_, id, intervalMs);
  }
  bool KillTimer(std::uint32_t id) { return KillMpTimer(window_, id); }

  // The library's open windows of this base.
  static std::int32_t OpenWindows();

 protected:
  // The window's pixels, black when the base is called; the part paints the whole window.
  virtual void OnPaint(MpPixels&) {}
  virtual void OnLButtonDown(std::uint32_t, std::int32_t, std::int32_t) {}
  virtual void OnLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {}
  virtual void OnMouseMove(std::uint32_t, std::int32_t, std::int32_t) {}
  virtual void OnTimer(std::uint32_t) {}
  // The window was asked to close.
  virtual void OnClose() { closeWindow(); }

 private:
  static void WindowProcedure(std::uintptr_t window, std::uint32_t message, std::uint32_t flags,
                              std::int32_t x, std::int32_t y);
  void HandleMessage(std::uint32_t message, std::uint32_t flags, std::int32_t x, std::int32_t y);
  void Paint();
  // The window went (closed by the part or destroyed under it).
  void WindowGone();

  IMpGraphicsHostWinGdi* graphicsHost_ = nullptr;
  std::uintptr_t window_ = 0;
};

class QnGuiWindowsGfxBase : public MpGuiWindowsGfxBase {
 public:
  explicit QnGuiWindowsGfxBase(IMpUnknown* host = nullptr);

  std::int32_t setHost(IMpUnknown* host) override;
  IQnGraphicsHostWinGdi* QnGraphicsHost() const { return qnGraphicsHost_; }

 private:
  IQnGraphicsHostWinGdi* qnGraphicsHost_ = nullptr;
};

}  // namespace quillon::qnsdk
