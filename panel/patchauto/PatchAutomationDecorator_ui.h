#pragma once
// Wraps a structure's panel in one object that carries the structure's GUI patch automation:
// controls inside find the automator by asking their ancestors (FindPatchAutomator). The one
// child fills the decorator; the decorator follows the child's size, keeping its corner. Without
// a parameter host (a patch manager, a hosted plug-in) there is no automator. GUI thread only.

#include <memory>

#include "panel/window/CPaintObject.h"

namespace quillon {

class IGuiHost;
class GuiPatchAutomator;

class PatchAutomationDecorator_ui : public CPaintObject {
 public:
  explicit PatchAutomationDecorator_ui(IGuiHost* host, CDocOb* model = nullptr);
  // The automator goes first (its pins leave their inputs), then the child.
  ~PatchAutomationDecorator_ui() override;

  // The decorated object, owned; replaces (and deletes) any earlier one.
  void SetChild(CVisualOb* child);
  CVisualOb* Child() const { return child_; }
  GuiPatchAutomator* GetPatchAutomator() const { return automator_.get(); }

  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(child_);
  }
  void SetFocus() override;
  std::int32_t GetLayer() override { return 100; }
  void SetRect(const RECT& rect) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void OnChildRectChanged(CVisualOb* child) override;

 private:
  std::unique_ptr<GuiPatchAutomator> automator_;
  CVisualOb* child_ = nullptr;
};

// The automator of the nearest decorator at or above `object`; null when none carries one.
GuiPatchAutomator* FindPatchAutomator(CVisualOb* object);

}  // namespace quillon
