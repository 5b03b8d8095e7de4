#include "plugin/editor/PanelWindows.h"

#include <algorithm>

#include "panel/views/CQuillonViewVST.h"
#include "panel/visual/CVisualOb.h"
#include "platform/files/MessageLog.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11TopLevel.h"

namespace quillon {

// One panel: the titled frame and, inside it, a top view holding the panel. The view (and with
// it the panel's windows) goes before the frame.
class PanelWindows::Shown final : public platform::WindowHandler {
 public:
  bool Open(const std::u16string& title, std::unique_ptr<CVisualOb> panel, std::string& why) {
    const VisualSize size = panel->CalcSize(kMaxSide, kMaxSide);
    const std::int32_t w = std::clamp(size.cx, kMinSide, kMaxSide);
    const std::int32_t h = std::clamp(size.cy, kMinSide, kMaxSide);
    frame_ = platform::OpenX11TopLevel(title, w, h, *this, why);
    if (!frame_) return false;
    const platform::RECT client = frame_->ClientRect();
    view_.AddOwnedChild(panel.release());
    view_.SetHostWindow(frame_.get());
    // No parent's paint lies under the gaps between the panel's objects.
    view_.SetFillOption(true);
    view_.SetRect(client);
    view_.Show();
    return true;
  }
  ~Shown() override {
    view_.Hide();
    view_.DeleteOwnedChildren();
    view_.SetHostWindow(nullptr);
  }
  // Whichever editor's idle call pumps it, it speaks for the instance whose panel opened it.
  void Pump() {
    const platform::SpeakingFor speaking(speaker_);
    if (frame_->Exists()) frame_->Connection()->Pump();
  }
  bool Closed() const { return closed_ || !frame_->Exists(); }
  const platform::MessageBoxSpeaker* Owner() const { return speaker_.get(); }
  void WmClose() override { closed_ = true; }
  // The user sized the window: the panel is laid out in it again.
  void WmSize(std::int32_t width, std::int32_t height) override {
    view_.SetRect({0, 0, width, height});
  }

 private:
  std::shared_ptr<platform::MessageBoxSpeaker> speaker_ = platform::CurrentSpeaker();
  std::unique_ptr<platform::X11Window> frame_;
  CQuillonViewVST view_;
  bool closed_ = false;
};

PanelWindows::PanelWindows() = default;
PanelWindows::~PanelWindows() { CloseAll(); }

void PanelWindows::Present(const std::u16string& title, std::unique_ptr<CVisualOb> panel) {
  if (!panel) return;
  auto shown = std::make_unique<Shown>();
  std::string why;
  if (!shown->Open(title, std::move(panel), why)) {
    platform::AppendToMessageLog(platform::MessageLogPath(), "The panel did not open: " + why);
    return;
  }
  shown->Pump();
  const std::lock_guard lock(mutex_);
  shown_.push_back(std::move(shown));
}

template <typename Which>
std::vector<std::unique_ptr<PanelWindows::Shown>> PanelWindows::TakeOut(Which which) {
  std::vector<std::unique_ptr<Shown>> taken;
  const std::lock_guard lock(mutex_);
  for (auto i = shown_.begin(); i != shown_.end();) {
    if (which(**i)) {
      taken.push_back(std::move(*i));
      i = shown_.erase(i);
    } else {
      ++i;
    }
  }
  return taken;
}

void PanelWindows::Pump(const platform::MessageBoxSpeaker* owner) {
  std::vector<Shown*> own;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& shown : shown_)
      if (shown->Owner() == owner) own.push_back(shown.get());
  }
  // Only this owner's editor drops its windows: each stays while it is pumped here. A panel's
  // handler may open another panel, which its opening pumps once.
  for (Shown* shown : own) shown->Pump();
  TakeOut([owner](const Shown& s) { return s.Owner() == owner && s.Closed(); });
}

void PanelWindows::CloseFor(const platform::MessageBoxSpeaker* owner) {
  TakeOut([owner](const Shown& s) { return s.Owner() == owner; });
}

void PanelWindows::CloseAll() {
  TakeOut([](const Shown&) { return true; });
}

}  // namespace quillon
