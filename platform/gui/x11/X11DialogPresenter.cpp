/*
 * Carries each modal dialog from opening its window to handing back its answer. Present and
 * PresentThen wrap the dialog in a DialogModal, whose Open must succeed before Serve or Fd uses
 * the connection; each Serve pumps it, then looks whether the dialog has ended. Input passes from
 * the window through DialogWindow to the DialogFace. The modals share a Screen with their
 * presenter: its flag stops them, its mutex guards the list that Shown copies.
 */
#include "platform/gui/x11/X11DialogPresenter.h"

#include <memory>
#include <string>

#include "platform/gui/DialogFace.h"
#include "platform/gui/InputState.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Modals.h"
#include "platform/gui/x11/X11TopLevel.h"
#include "platform/gui/x11/X11Window.h"

namespace quillon::platform {

namespace {

// A dialog's title and the window it belongs over, as the thread presenting it speaks.
SpeakerPlace PlaceFor(const ModalDialog& dialog) {
  const std::shared_ptr<MessageBoxSpeaker> speaker = CurrentSpeaker();
  return speaker ? speaker->PlaceFor(dialog.Caption()) : SpeakerPlace{dialog.Caption()};
}

// One dialog's window: the face draws it and takes its input.
class DialogWindow final : public WindowHandler {
 public:
  // face_ is declared before window_, so its size is known when the window is made, and it
  // outlives the window.
  DialogWindow(const std::shared_ptr<X11Connection>& connection, ModalDialog& dialog,
               const SpeakerPlace& place)
      : face_(dialog) {
    window_ =
        OpenX11Dialog(connection, place.title, face_.Size().x, face_.Size().y, place.owner, *this);
    face_.SetWindow(window_.get());
  }
  // The face holds a plain pointer to the window, so it is cleared while window_ still stands.
  ~DialogWindow() override { face_.SetWindow(nullptr); }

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
  void WmMButtonDown(std::uint32_t, std::int32_t x, std::int32_t y) override {
    face_.MButtonDown(x, y);
    Changed();
  }
  void WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    // The face hears of every move, but only one with bit 0x1 set redraws the window.
    const bool held = (flags & 0x1) != 0;
    face_.MouseMove(x, y, held);
    if (held) Changed();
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
  // place_ is settled here, on the presenting thread, because the speaker is the calling thread's
  // and Open may run on another. It reads dialog_, declared earlier, since the parameter has been
  // moved from.
  DialogModal(std::shared_ptr<X11DialogPresenter::Screen> screen,
              std::shared_ptr<ModalDialog> dialog, std::function<void(ModalDialog&)> ended)
      : screen_(std::move(screen)),
        dialog_(std::move(dialog)),
        ended_(std::move(ended)),
        place_(PlaceFor(*dialog_)) {}
  ~DialogModal() override { Close(); }

  bool Open() override {
    std::string why;
    if (!screen_->ended) connection_ = X11Connection::Open(why);
    if (!connection_) {
      Cancel();
      return false;
    }
    shown_ = std::make_unique<DialogWindow>(connection_, *dialog_, place_);
    std::vector<std::pair<std::int32_t, RECT>> controls;
    for (const DialogControl& c : dialog_->Template().controls)
      controls.emplace_back(c.id, shown_->Face().ControlRect(c.id));
    const std::lock_guard lock(screen_->mutex);
    screen_->shown.push_back({shown_->Wnd().Id(), dialog_->Caption(), std::move(controls)});
    return true;
  }
  bool Serve() override {
    connection_->Pump();
    // Looked at before the reasons to cancel, so an answer given during this pump counts even if
    // the window or the display went in the same pump.
    if (dialog_->HasEnded()) {
      Answer();
      return true;
    }
    if (screen_->ended || dialog_->EndRequested() || !shown_->Wnd().Exists() ||
        connection_->Lost()) {
      Cancel();
      return true;
    }
    KeepX11DialogOver(shown_->Wnd(), place_.owner);
    return false;
  }
  void Cancel() override {
    if (!dialog_->HasEnded() && connection_) dialog_->EndDialog(IDCANCEL);
    Answer();
  }
  int Fd() const override { return connection_->Fd(); }

 private:
  // Closes first, so the dialog is off the screen and the list when the callback runs. ended_ is
  // emptied before the call, so a second Answer calls nothing.
  void Answer() {
    Close();
    if (auto ended = std::exchange(ended_, nullptr)) ended(*dialog_);
  }
  void Close() {
    if (shown_) {
      // Read while the window exists, since the list entry is found by it afterwards. With shown_
      // reset, a later Close, as from the destructor, does nothing.
      const unsigned long id = shown_->Wnd().Id();
      shown_.reset();
      const std::lock_guard lock(screen_->mutex);
      std::erase_if(screen_->shown, [&](const auto& s) { return s.window == id; });
    }
  }

  std::shared_ptr<X11DialogPresenter::Screen> screen_;
  std::shared_ptr<ModalDialog> dialog_;
  std::function<void(ModalDialog&)> ended_;
  SpeakerPlace place_;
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
  // Set before EndModals, so that a dialog opened later gets no window and one waiting in Present
  // on another thread sees it at its next Serve. Nothing here clears it again.
  screen_->ended = true;
  EndModals(this);
}

std::vector<X11DialogPresenter::OnScreen> X11DialogPresenter::Shown() const {
  const std::lock_guard lock(screen_->mutex);
  return screen_->shown;
}

}  // namespace quillon::platform
