/*
 * Works in two passes: the first makes the visuals and records those with pins by their module,
 * the second joins the input pins. The record must be complete before any joining, since a wire
 * may come from a module that stands later in the structure. For each input, ConnectInput tries a
 * parameter binding first, then a placed module's output, and uses the stored text only when there
 * are no wires at all.
 */
#include "panel/build/GuiModulesOnPanel.h"

#include <map>

#include "document/features/generic_feature.h"
#include "document/modules/CUG.h"
#include "document/patchlink/IPatchManager.h"
#include "document/plugs/IPlug.h"
#include "document/structure/CContainer.h"
#include "engine/module/ModuleFlags.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/pins/IGuiPin.h"
#include "panel/visual/CVisualOb.h"
#include "registry/Module_Info.h"

namespace quillon {

namespace {

using Placed = std::map<CUG*, HasGuiPins*>;

// Null means either that the plug's module has no recorded visual or that the visual has no pin at
// that index.
IGuiPin* PinOf(const Placed& placed, IPlug& plug) {
  const auto it = placed.find(plug.GetOwner());
  return it == placed.end() ? nullptr : it->second->FindPin(plug.GetPinIndex());
}

// The input follows `output` when both carry the same value type; else it stays as it was.
void Follow(IGuiPin& input, IGuiPin& output) {
  auto* control = dynamic_cast<generic_control*>(&input);
  auto* feature = dynamic_cast<generic_feature*>(&output);
  // Checked before the old source is dropped, so a mismatch leaves the existing connection whole.
  if (!control || !feature || input.GetDatatype() != output.GetDatatype()) return;
  if (generic_feature* old = control->GetFeature()) old->RemoveObserver(control);
  control->Attach(feature);
}

// The source plug's parameter field bound to the input pin; false when the plug has none.
bool BindToParameter(IPlug& source, IGuiPin& input, CContainer& structure,
                     GuiPatchAutomator* automator) {
  if (!source.IsParameterPin() || !automator) return false;
  IPatchManager* manager = structure.GetPatchManager();
  CUG* owner = source.GetOwner();
  IPatchParameter* parameter =
      manager && owner ? manager->FindParameter(*owner, source.GetParameterId()) : nullptr;
  if (parameter)
    automator->AddPin(parameter->GetHandle(), source.GetParameterField(), input,
                      source.IsPolyphonic());
  // True even when the parameter was not found: the wire counts as dealt with, so ConnectInput
  // stops there and does not follow an output instead.
  return true;
}

void ConnectInput(IPlug& plug, IGuiPin& input, const Placed& placed, CContainer& structure,
                  GuiPatchAutomator* automator) {
  // The first wire that leads to a parameter or a recorded pin decides, and later ones are not
  // looked at. Wires from other sources are passed over.
  for (ILine* line : plug.GetLines()) {
    IPlug* source = line->GetFrom();
    if (!source || source == &plug || !source->IsGuiPin()) continue;
    if (BindToParameter(*source, input, structure, automator)) return;
    if (IGuiPin* output = PinOf(placed, *source)) {
      if (output->GetDirection() == kGuiPinOut) Follow(input, *output);
      return;
    }
  }
  // An input whose wires all led nowhere keeps its present value, because this tests for wires and
  // not for a successful join.
  if (plug.GetLines().empty()) input.SetFromText(plug.GetValueText());
}

}  // namespace

void PlaceGuiModules(CContainer& structure, CVisualOb& view, GuiPatchAutomator* automator) {
  Placed placed;
  for (CDocOb* child : structure.GetChildren()) {
    auto* module = dynamic_cast<CUG*>(child);
    Module_Info* type = module ? module->GetModuleType() : nullptr;
    if (!type || module->IsDisabled() || !type->GetModuleFlags().Has(ModuleFlag::onPanel)) continue;
    CVisualOb* visual = type->CreateGuiVisual();  // newer-SDK types make their part's host
    if (!visual) continue;
    visual->SetModel(module);
    view.AddOwnedChild(visual);
    // A visual without pins is still shown, but wires from it find no pin. The map only borrows
    // these pointers; the view owns the visuals.
    if (auto* pins = dynamic_cast<HasGuiPins*>(visual)) placed.emplace(module, pins);
  }
  // The map is sorted by module address, so joining does not follow the structure's order and must
  // not depend on it.
  for (const auto& [module, pins] : placed)
    for (IPlug* plug : module->Plugs())
      if (plug->IsGuiPin() && plug->GetDirection() == kDirIn)
        if (IGuiPin* input = pins->FindPin(plug->GetPinIndex());
            input && input->GetDirection() == kGuiPinIn)
          ConnectInput(*plug, *input, placed, structure, automator);
}

}  // namespace quillon
