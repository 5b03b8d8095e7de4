#pragma once
// Places a structure's GUI modules on its panel view and joins their GUI pins: each module whose
// type is shown on the panel and makes a visual object gets one, owned by the view, in the
// structure's order. Then, per GUI input plug of a placed module: a wire from a GUI plug bound to
// a patch parameter binds the pin to that parameter's field through the panel's patch automation
// (both ways: the parameter, the DSP side and the host hear what the pin writes, and the pin
// hears the parameter's changes); a wire from a placed module's GUI output makes the pin follow
// that output; without a wire the pin takes the plug's stored value. Wires the pins cannot carry
// (other datatypes, a parameter the patch manager lacks) leave the pin as it was.
// GUI thread only.

namespace quillon {

class CContainer;
class CVisualOb;
class GuiPatchAutomator;

// `automator` may be null (a structure without patch memory): parameter wires then bind nothing.
void PlaceGuiModules(CContainer& structure, CVisualOb& view, GuiPatchAutomator* automator);

}  // namespace quillon
