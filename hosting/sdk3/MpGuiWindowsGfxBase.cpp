/*
 * Runs a part's own child window from opening to destruction and turns its messages into calls of
 * the part's virtual handlers. openWindow stores the part's address with the window, and
 * WindowProcedure reads it back to find the part. Closing only asks for destruction; the
 * bookkeeping is undone in WindowGone when the destroy message arrives, so both ways of losing the
 * window share one path.
 */
#include "hosting/sdk3/MpGuiWindowsGfxBase.h"

namespace quillon::qnsdk {

namespace {

// Shared by the parts of this base without a lock, which relies on the GUI thread being the only
// user.
std::int32_t openWindows = 0;

}  // namespace

MpGuiWindowsGfxBase::MpGuiWindowsGfxBase(IMpUnknown* host) : MpGuiBase(nullptr) {
  if (host) setHost(host);
}

// Derived members are gone by now, so a message handled during this close reaches this class's own
// handlers, not a derived part's.
MpGuiWindowsGfxBase::~MpGuiWindowsGfxBase() { closeWindow(); }

std::int32_t MpGuiWindowsGfxBase::setHost(IMpUnknown* host) {
  MpGuiBase::setHost(host);
  graphicsHost_ = static_cast<IMpGraphicsHostWinGdi*>(Require(host, kIidMpGraphicsHostWinGdi));
  return kMpOk;
}

std::int32_t MpGuiWindowsGfxBase::queryInterface(const MpGuid& iid, void** object) {
  if (!object) return kMpFail;
  if (!(iid == kIidMpGraphicsWinGdi)) return MpGuiBase::queryInterface(iid, object);
  *object = static_cast<IMpGraphicsWinGdi*>(this);
  addRef();
  return kMpOk;
}

std::int32_t MpGuiWindowsGfxBase::OpenWindows() { return openWindows; }

std::int32_t MpGuiWindowsGfxBase::arrange(const MpRect* rect) {
  const std::int32_t result = Arrange(rect);
  if (result == kMpOk && window_) MoveMpWindow(window_, Rect());
  return result;
}

std::int32_t MpGuiWindowsGfxBase::openWindow(std::uintptr_t parent, std::uintptr_t* window) {
  if (!window) return kMpFail;
  *window = 0;
  if (window_) return kMpFail;
  if (openWindows == 0) RegisterMpWindowClass(kWindowClass, kClassStyle, &WindowProcedure);
  window_ = CreateMpChildWindow(kWindowClass, kWindowStyle, Rect(), parent);
  if (!window_) {
    // The count is still 0 only if this call registered the class, so a failed first window takes
    // it back and other windows keep theirs.
    if (openWindows == 0) UnregisterMpWindowClass(kWindowClass);
    return kMpFail;
  }
  ++openWindows;
  // Messages find the part only from here on, so the first picture is painted directly below.
  SetMpWindowData(window_, this);
  Paint();
  *window = window_;
  return kMpOk;
}

std::int32_t MpGuiWindowsGfxBase::closeWindow() {
  if (window_) DestroyMpWindow(window_);  // its destroy message runs WindowGone
  return kMpOk;
}

void MpGuiWindowsGfxBase::WindowGone() {
  // The guard lets the count drop only once per window.
  if (!window_) return;
  SetMpWindowData(window_, nullptr);
  window_ = 0;
  // With two windows open, the first to go leaves 1 and the class stays; the second leaves 0 and
  // removes it.
  if (--openWindows == 0) UnregisterMpWindowClass(kWindowClass);
}

void MpGuiWindowsGfxBase::Invalidate() {
  // A pumped message may close the window, which is why Paint tests window_ again.
  PumpMpWindowMessages();
  Paint();
}

void MpGuiWindowsGfxBase::ReleaseCapture() {
  // A capture held by another window is left alone.
  if (HasCapture()) ReleaseMpPointer();
}

void MpGuiWindowsGfxBase::WindowProcedure(std::uintptr_t window, std::uint32_t message,
                                          std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (auto* part = static_cast<MpGuiWindowsGfxBase*>(GetMpWindowData(window)))
    part->HandleMessage(message, flags, x, y);
}

void MpGuiWindowsGfxBase::HandleMessage(std::uint32_t message, std::uint32_t flags, std::int32_t x,
                                        std::int32_t y) {
  switch (message) {
    case kWmPaint:
      Paint();
      break;
    case kWmLButtonDown:
      OnLButtonDown(flags, x, y);
      break;
    case kWmLButtonUp:
      OnLButtonUp(flags, x, y);
      break;
    case kWmMouseMove:
      OnMouseMove(flags, x, y);
      break;
    case kWmTimer:
      OnTimer(flags);
      break;
    case kWmClose:
      OnClose();
      break;
    case kWmDestroy:
      WindowGone();
      break;
    default:
      break;
  }
}

void MpGuiWindowsGfxBase::Paint() {
  if (!window_) return;
  MpPixels pixels;
  pixels.width = Rect().right - Rect().left;
  pixels.height = Rect().bottom - Rect().top;
  // An empty rectangle paints nothing, and the sizes multiplied below are thus positive.
  if (pixels.width < 1 || pixels.height < 1) return;
  pixels.data.assign(static_cast<std::size_t>(pixels.width) * pixels.height, 0);
  OnPaint(pixels);
  PutMpPixels(window_, pixels);
}

QnGuiWindowsGfxBase::QnGuiWindowsGfxBase(IMpUnknown* host) : MpGuiWindowsGfxBase(nullptr) {
  // The base got null so that the host is asked once, through this class's setHost, which also
  // fetches the third interface.
  if (host) setHost(host);
}

std::int32_t QnGuiWindowsGfxBase::setHost(IMpUnknown* host) {
  MpGuiWindowsGfxBase::setHost(host);
  qnGraphicsHost_ = static_cast<IQnGraphicsHostWinGdi*>(Require(host, kIidQnGraphicsHostWinGdi));
  return kMpOk;
}

}  // namespace quillon::qnsdk
