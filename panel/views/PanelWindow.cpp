/*
 * Passes a module's panel to the one installed presenter, held in a function-local static and
 * looked up at each call.
 */
#include "panel/views/PanelWindow.h"

#include <utility>

#include "panel/visual/CVisualOb.h"

namespace quillon {
namespace {
std::shared_ptr<PanelWindowPresenter>& Presenter() {
  static std::shared_ptr<PanelWindowPresenter> presenter;
  return presenter;
}
}  // namespace

bool ShowPanelWindow(const std::u16string& title, std::unique_ptr<CVisualOb> panel) {
  // This copy of the pointer keeps the presenter alive through Present even if that call installs
  // another.
  const std::shared_ptr<PanelWindowPresenter> presenter = Presenter();
  if (!presenter || !panel) return false;
  presenter->Present(title, std::move(panel));
  return true;
}

std::shared_ptr<PanelWindowPresenter> InstallPanelWindowPresenter(
    std::shared_ptr<PanelWindowPresenter> presenter) {
  return std::exchange(Presenter(), std::move(presenter));
}

}  // namespace quillon
