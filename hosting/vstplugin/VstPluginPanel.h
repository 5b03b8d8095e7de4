#pragma once
// The panel of a "VST Plugin" module: under the module's own patch automation (its parameters and
// program parameters, VstGuiParameters.h) a stack of the program bar, when "Patch Bar On Panel"
// reads "1", above a scroll window holding the hosted plug-in's own editor (CControlClient_vst2)
// or, for a plug-in without one, the compact parameter table (ControlClient_automation2). While
// the editor is open on another panel the panel is only the notice kPanelOpenElsewhere. The
// stack's context menu offers "Pa&nel Edit..." and the program and bank files.
//
// The program bar: a CPatchSelDecorator bound to the program parameters, shown as a list of the
// programs (choosing one selects it) and a "File" menu of the patch commands. GUI thread only.

#include <cstdint>
#include <string>

#include "panel/window/CPaintObject.h"

namespace quillon {

class Ctl_VST_Plugin;

inline constexpr char16_t kPanelOpenElsewhere[] = u"VST Panel Already Open elsewhere.";
inline constexpr char16_t kPanelEditText[] = u"Pa&nel Edit...";
inline constexpr std::int32_t kPanelEditCommand = 34922;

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
