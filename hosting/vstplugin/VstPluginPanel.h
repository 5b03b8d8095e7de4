#pragma once
// The panel of a "VST Plugin" module: the hosted plug-in's own editor (CControlClient_vst2) in a
// scroll window inside a stack, or, while that editor is open on another panel, only the notice
// kPanelOpenElsewhere. A plug-in without an editor gets the stack alone: the generic parameter
// table and the program bar are not built yet. GUI thread only.

#include <string>

#include "panel/window/CPaintObject.h"

namespace quillon {

class Ctl_VST_Plugin;

inline constexpr char16_t kPanelOpenElsewhere[] = u"VST Panel Already Open elsewhere.";

// One line of text in the skin's "tty" style, sized to it; owned by its parent.
class PanelNotice final : public CPaintObject {
 public:
  explicit PanelNotice(std::u16string text, CDocOb* model = nullptr);
  const std::u16string& Text() const { return text_; }
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void PaintSelf(platform::DC& dc) override;

 private:
  std::u16string text_;
};

// A new panel of the module, for the caller to own (flag 0x100 set).
CVisualOb* BuildVstPluginPanel(Ctl_VST_Plugin& module);

}  // namespace quillon
