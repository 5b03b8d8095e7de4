#pragma once
// "Pa&nel Edit...": while an editor of ours is open on a display, a module's panel opens in a
// titled window of its own beside the host's, sized to the panel (bounded by the screen). The
// editors' idle calls pump the windows, each speaking for the instance that opened it
// (MessageBox.h); a window the user closes goes at the next pump, and all go when the last editor
// closes. GUI thread only.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "panel/views/PanelWindow.h"

namespace quillon {

class PanelWindows final : public PanelWindowPresenter {
 public:
  static constexpr std::int32_t kMinSide = 40;
  static constexpr std::int32_t kMaxSide = 4096;

  PanelWindows();
  ~PanelWindows() override;

  // Without a display the panel is deleted and the reason goes to the message log.
  void Present(const std::u16string& title, std::unique_ptr<CVisualOb> panel) override;
  // Each window's events read without blocking and its paints done; closed windows dropped.
  void Pump();
  void CloseAll();
  std::size_t Count() const { return shown_.size(); }

 private:
  class Shown;
  std::vector<std::unique_ptr<Shown>> shown_;
};

}  // namespace quillon
