#pragma once
// The panel library's builder of document objects on views (installed as the document's
// ModuleViewLink by the start-up wiring):
//   - AddToView: a module on the panel (128) stands in a control_frame_grab at its panel
//     rectangle, holding a CGroupStack with its title (CUGWndTitle, or a blank label where the
//     module keeps its title off the panel) and its controls; without a title group the frame
//     holds the controls itself. Module flag 0x2000 puts the controls straight into the view;
//     0x4000 shows the module only while its "Show On Panel" pin reads "1". On the structure view
//     (256) the frame is a Ctl_Wnd with the title. A structure on its parent's panel is framed
//     only while its controls show there.
//   - BuildPanelVisual: the module's own controls: a panel control's face, an older-SDK module's
//     face (none while its width is 0), the GUI view its module type makes (with its GUI pins), or
//     a sub-structure's panel group holding its modules.
//   - ShowInView: a structure's panel tree under a top view: its patch automation, the panel view
//     (in a scroll window unless the top view has flag 0x100000), every module, the GUI pins
//     joined along the wires.
// GUI thread only.

#include "document/docob/ModuleViewLink.h"

namespace quillon {

class HasGuiPins;

class ModuleViewBuilder final : public ModuleViewLink {
 public:
  void AddToView(CUG& module, CVisualOb& view, GuiPinMap& pins) const override;
  void BuildPanelVisual(CUG& module, CVisualOb& view, GuiPinMap& pins) const override;
  void ShowInView(CContainer& structure, CVisualOb& topView) const override;
};

// The one builder, for the start-up wiring to install. Any thread.
const ModuleViewLink& PanelModuleViewLink();

// Files `moduleView` under the module's handle in `pins`, gives it a GUI pin for every GUI plug
// of the module that it lacks (owned by it), binds parameter and host-control plugs through the
// patch automation above `placingView`, and gives every other unwired input its plug's default.
void BuildGuiPins(CUG& module, CVisualOb& placingView, HasGuiPins& moduleView, GuiPinMap& pins);

// The module's visuals added to `view` as notice 17 adds them: a fresh pin map merged into the
// top view's and joined; new children sized and shown when the view is visible.
void AddObjectToView(CDocOb& object, CVisualOb& view);

}  // namespace quillon
