#pragma once
// "Pa&nel Edit...": while an editor of ours is open on a display, a module's panel opens in a
// titled window of its own beside the host's, sized to the panel (bounded by the screen). Each
// window belongs to the instance that opened it (its speaker, MessageBox.h): only that instance's
// editor pumps it, within that instance's host calls (which hold its document), and it goes when
// that editor closes, as owned windows do. A window the user closes goes at its editor's next
// pump. The list is shared by the editors of every instance, on whichever threads they run.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "panel/views/PanelWindow.h"

namespace quillon::platform {
class MessageBoxSpeaker;
}

namespace quillon {

class PanelWindows final : public PanelWindowPresenter {
 public:
  static constexpr std::int32_t kMinSide = 40;
  static constexpr std::int32_t kMaxSide = 4096;

  PanelWindows();
  ~PanelWindows() override;

  // Without a display the panel is deleted and the reason goes to the message log.
  void Present(const std::u16string& title, std::unique_ptr<CVisualOb> panel) override;
  // The windows of `owner` (the speaker that was current when each was presented): events read
  // without blocking and paints done, then those the user closed dropped.
  void Pump(const platform::MessageBoxSpeaker* owner);
  void CloseFor(const platform::MessageBoxSpeaker* owner);
  void CloseAll();

 private:
  class Shown;
  // Takes out the windows that `which` selects, under the list's lock.
  template <typename Which>
  std::vector<std::unique_ptr<Shown>> TakeOut(Which which);

  mutable std::mutex mutex_;  // the list only: never held while a window runs
  std::vector<std::unique_ptr<Shown>> shown_;
};

}  // namespace quillon
