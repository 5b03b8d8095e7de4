#pragma once
// A module's panel in a window of its own ("Pa&nel Edit..."), shown by an installed presenter (a
// window backend, or a test playing the user) as dialogs are; without a presenter nothing is
// shown and the panel is deleted. GUI thread only.

#include <memory>
#include <string>

namespace quillon {

class CVisualOb;

class PanelWindowPresenter {
 public:
  virtual ~PanelWindowPresenter() = default;
  // Takes the panel (a new object, flag 0x100) and shows it under the title.
  virtual void Present(const std::u16string& title, std::unique_ptr<CVisualOb> panel) = 0;
};

// False (the panel deleted) when no presenter is installed.
bool ShowPanelWindow(const std::u16string& title, std::unique_ptr<CVisualOb> panel);

// Installs the presenter (null: none); answers the one it replaced.
std::shared_ptr<PanelWindowPresenter> InstallPanelWindowPresenter(
    std::shared_ptr<PanelWindowPresenter> presenter);

}  // namespace quillon
