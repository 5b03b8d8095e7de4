#pragma once
// The faces of a structure's panel controls on its panel view: every module that builds panel
// controls (IPanelControl) gets a stack of its own at its stored panel rectangle, into which it
// builds its face. Module frames, titles and the other modules' visuals are not made here.
// GUI thread only.

namespace quillon {

class CContainer;
class CVisualOb;

void AddPanelControls(CVisualOb& view, CContainer& structure);

}  // namespace quillon
