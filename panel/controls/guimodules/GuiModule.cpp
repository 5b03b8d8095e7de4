/*
 * Keeps the list of mapped pins that a module's constructors fill and that is searched when a pin
 * asks for its feature.
 */
#include "panel/controls/guimodules/GuiModule.h"

#include "document/plugs/IPlug.h"

namespace quillon {

// An index that was never mapped leaves the binding untouched; if one was mapped twice, the later
// entry wins.
void GuiModule::GetPinFeature(std::int32_t pinIndex, GuiPinBinding& binding) {
  for (const MappedPin& pin : pins_)
    if (pin.index == pinIndex) binding = pin.binding;
}

void GuiModule::MapPin(std::int32_t pinIndex, generic_feature* value) {
  pins_.push_back({pinIndex, {value, nullptr}});
}

void GuiModule::MapPin(std::int32_t pinIndex, generic_control* control) {
  pins_.push_back({pinIndex, {nullptr, control}});
}

// Returns a copy, so a caller's loop survives changes to the module's plugs.
std::vector<IPlug*> GuiModule::PlugsFrom(std::size_t position) const {
  const auto& plugs = Plugs();
  if (position >= plugs.size()) return {};
  return {plugs.begin() + static_cast<std::ptrdiff_t>(position), plugs.end()};
}

}  // namespace quillon
