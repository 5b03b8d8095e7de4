#include "platform/gui/x11/X11DialogPresenter.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/gui/DialogFace.h"
#include "platform/gui/InputState.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Modals.h"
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

// One dialog from its window's opening to its answer.
class DialogModal final : public X11Modal {
 public:
  DialogModal(std::shared_ptr<X11DialogPresenter::Screen> screen,
              std::shared_ptr<ModalDialog> dialog, std::function<void(ModalDialog&)> ended)
      : screen_(std::move(screen)), dialog_(std::move(dialog)), ended_(std::move(ended)) {}
  ~DialogModal() override { Close(); }

  bool Open() override {
    std::string why;
    if (!screen_->ended) connection_ = X11Connection::Open(why);
    if (!connection_) {
      Cancel();
      return false;
    }
    shown_ = std::make_unique<DialogWindow>(connection_, *dialog_);
    std::vector<std::pair<std::int32_t, RECT>> controls;
    for (const DialogControl& c : dialog_->Template().controls)
      controls.emplace_back(c.id, shown_->Face().ControlRect(c.id));
    const std::lock_guard lock(screen_->mutex);
    screen_->shown.push_back({shown_->Wnd().Id(), dialog_->Caption(), std::move(controls)});
    return true;
  }
  bool Serve() override {
    connection_->Pump();
    if (dialog_->HasEnded()) {
      Answer();
      return true;
    }
    if (screen_->ended || dialog_->EndRequested() || !shown_->Wnd().Exists() ||
        connection_->Lost()) {
      Cancel();
      return true;
    }
    return false;
  }
  void Cancel() override {
    if (!dialog_->HasEnded() && connection_) dialog_->EndDialog(IDCANCEL);
    Answer();
  }
  int Fd() const override { return connection_->Fd(); }

 private:
  void Answer() {
    Close();
    if (auto ended = std::exchange(ended_, nullptr)) ended(*dialog_);
  }
  void Close() {
    if (shown_) {
      const unsigned long id = shown_->Wnd().Id();
      shown_.reset();
      const std::lock_guard lock(screen_->mutex);
      std::erase_if(screen_->shown, [&](const auto& s) { return s.window == id; });
    }
  }

  std::shared_ptr<X11DialogPresenter::Screen> screen_;
  std::shared_ptr<ModalDialog> dialog_;
  std::function<void(ModalDialog&)> ended_;
  std::shared_ptr<X11Connection> connection_;
  std::unique_ptr<DialogWindow> shown_;
};

}  // namespace

void X11DialogPresenter::Present(ModalDialog& dialog) {
  // Not owned: the caller's dialog outlives this call.
  DialogModal modal(screen_, std::shared_ptr<ModalDialog>(&dialog, [](ModalDialog*) {}), {});
  RunModalHere(modal);
}

void X11DialogPresenter::PresentThen(std::shared_ptr<ModalDialog> dialog,
                                     std::function<void(ModalDialog&)> ended) {
  StartModal(std::make_unique<DialogModal>(screen_, std::move(dialog), std::move(ended)), this);
}

void X11DialogPresenter::EndAll() {
  screen_->ended = true;
  EndModals(this);
}

std::vector<X11DialogPresenter::OnScreen> X11DialogPresenter::Shown() const {
  const std::lock_guard lock(screen_->mutex);
  return screen_->shown;
}

}  // namespace quillon::platform
