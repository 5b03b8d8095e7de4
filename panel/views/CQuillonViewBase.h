#pragma once
// The top view: the window object an editor embeds into its host's window. It holds one child,
// the root of the panel tree, and routes its window's messages into that tree. The view type says
// which view it is (256 a structure view, 128 the plug-in's panel). The modules' GUI pins of the
// whole tree are filed in its GUI-pin map, emptied when the view hides. GUI thread only.

#include <cstdint>

#include "document/docob/CDocOb.h"
#include "panel/build/GuiPinMap.h"
#include "panel/window/CWndOb.h"

namespace quillon {

class CQuillonViewBase : public CWndOb {
 public:
  explicit CQuillonViewBase(std::int32_t viewType = kStructureView) : viewType_(viewType) {}
  // The splitters go before the pins they follow.
  ~CQuillonViewBase() override {
    pins_.Clear();
    DeleteOwnedChildren();
  }

  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_single>(root_);
  }
  std::int32_t GetViewType() override { return viewType_; }
  CVisualOb* Root() const { return root_; }
  GuiPinMap& GuiPins() { return pins_; }
  // The window goes, then the GUI-pin map is emptied.
  void Hide() override {
    CWndOb::Hide();
    pins_.Clear();
  }

 private:
  CVisualOb* root_ = nullptr;
  std::int32_t viewType_;
  GuiPinMap pins_;
};

}  // namespace quillon
