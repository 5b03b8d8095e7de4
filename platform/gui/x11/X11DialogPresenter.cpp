#include "platform/gui/x11/X11DialogPresenter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/gui/DialogFace.h"
#include "platform/gui/InputState.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Window.h"
#include "platform/text/TextCodec.h"

namespace quillon::platform {

namespace {

// One dialog's window: the face draws it and takes its input.
class DialogWindow final : public WindowHandler {
 public:
  DialogWindow(const std::shared_ptr<X11Connection>& connection, ModalDialog& dialog)
      : face_(dialog) {
    ::Display* d = connection->Display();
    const std::int32_t screenWidth = DisplayWidth(d, DefaultScreen(d));
    const std::int32_t screenHeight = DisplayHeight(d, DefaultScreen(d));
    const std::int32_t width = std::min(face_.Size().x, screenWidth);
    const std::int32_t height = std::min(face_.Size().y, screenHeight);
    const std::int32_t left = std::max((screenWidth - width) / 2, 0);
    const std::int32_t top = std::max((screenHeight - height) / 2, 0);
    window_ = std::make_unique<X11Window>(connection, DefaultRootWindow(d),
                                          RECT{left, top, left + width, top + height}, *this);
    const std::string title = Utf16ToUtf8(dialog.Caption());
    Xutf8SetWMProperties(d, window_->Id(), title.c_str(), title.c_str(), nullptr, 0, nullptr,
                         nullptr, nullptr);
    Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, window_->Id(), &close, 1);
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom dialogType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(d, window_->Id(), type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialogType), 1);
  }

  X11Window& Wnd() { return *window_; }
  const DialogFace& Face() const { return face_; }

  void WmPaint(DC& dc) override { face_.Paint(dc); }
  void WmLButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) override {
    face_.LButtonDown(x, y);
    Changed();
  }
  void WmLButtonUp(std::uint32_t, std::int32_t x, std::int32_t y) override {
    face_.LButtonUp(x, y);
    Changed();
  }
  void WmKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) override {
    face_.KeyDown(key, (Modifiers() & kModShift) != 0);
    Changed();
  }
  void WmChar(std::uint32_t character, std::uint32_t, std::uint32_t) override {
    face_.Char(character);
    Changed();
  }
  void WmMouseWheel(ScrollBar, std::int32_t delta) override {
    face_.Wheel(delta);
    Changed();
  }
  void WmClose() override { face_.Cancel(); }

 private:
  // The model may have changed anywhere: the whole face is drawn again on the next pump.
  void Changed() { window_->InvalidateAll(false); }

  DialogFace face_;
  std::unique_ptr<X11Window> window_;
};

}  // namespace

void X11DialogPresenter::Present(ModalDialog& dialog) {
  std::string why;
  std::shared_ptr<X11Connection> connection = X11Connection::Open(why);
  if (!connection) return;  // not ended: the dialog answers IDCANCEL
  DialogWindow shown(connection, dialog);
  const unsigned long id = shown.Wnd().Id();
  {
    std::vector<std::pair<std::int32_t, RECT>> controls;
    for (const DialogControl& c : dialog.Template().controls)
      controls.emplace_back(c.id, shown.Face().ControlRect(c.id));
    const std::lock_guard lock(mutex_);
    shown_.push_back({id, dialog.Caption(), std::move(controls)});
  }
  pollfd wait{ConnectionNumber(connection->Display()), POLLIN, 0};
  for (;;) {
    connection->Pump();
    if (dialog.HasEnded()) break;
    if (ended_ || dialog.EndRequested() || !shown.Wnd().Exists()) {
      dialog.EndDialog(IDCANCEL);
      break;
    }
    poll(&wait, 1, kWaitMs);
  }
  const std::lock_guard lock(mutex_);
  std::erase_if(shown_, [&](const OnScreen& s) { return s.window == id; });
}

std::vector<X11DialogPresenter::OnScreen> X11DialogPresenter::Shown() const {
  const std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace quillon::platform
