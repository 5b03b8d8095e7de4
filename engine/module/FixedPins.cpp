/*
 * Walks a module's pin descriptions from one of two sources: the list its class fills in for a
 * built-in type, or the descriptions held by its module type. Both functions choose the source
 * through IsBuiltIn, so they agree on what a pin index means.
 */
#include "engine/module/FixedPins.h"

#include "engine/module/IModuleType.h"
#include "engine/module/PinDescription.h"
#include "engine/module/PinList.h"
#include "engine/module/ug_base.h"

namespace quillon {
namespace {

bool IsGuiOnly(const PinDescription& d) {
  return (d.GetFlags() & PinFlag::gui) && !(d.GetFlags() & PinFlag::invertedParameter);
}

bool MakesDspPlug(const PinDescription& d) {
  return !IsGuiOnly(d) && !(d.GetFlags() & (PinFlag::fromPlug | PinFlag::autoDuplicate));
}

// A module without a type counts as built-in, which is why the other branches use ModuleInfo()
// without a null test.
bool IsBuiltIn(ug_base& module) {
  IModuleType* type = module.ModuleInfo();
  return !type || type->GetModuleFlags().Has(ModuleFlag::builtIn);
}

}  // namespace

void ForEachFixedPin(ug_base& module,
                     const std::function<void(const PinDescription&, std::int32_t, bool)>& visit) {
  if (IsBuiltIn(module)) {
    PinList pins;
    module.ListInterface(pins);
    // The index counts skipped pins too: with pin 1 GUI-only, visit gets 0 and then 2.
    for (std::size_t i = 0; i < pins.size(); ++i)
      if (MakesDspPlug(pins[i])) visit(pins[i], static_cast<std::int32_t>(i), false);
    return;
  }
  for (std::size_t n = 0; const PinDescription* d = module.ModuleInfo()->PinAt(n); ++n)
    if (MakesDspPlug(*d)) visit(*d, d->GetPinIndex(), true);
}

bool AutoDuplicatesPin(ug_base& module, std::int32_t pinIndex) {
  const auto duplicates = [](const PinDescription& d) {
    return d.GetFlags().Has(PinFlag::autoDuplicate);
  };
  if (IsBuiltIn(module)) {
    PinList pins;
    module.ListInterface(pins);
    return pinIndex >= 0 && static_cast<std::size_t>(pinIndex) < pins.size() &&
           duplicates(pins[static_cast<std::size_t>(pinIndex)]);
  }
  // Matches the description's own index, which need not equal its position n.
  for (std::size_t n = 0; const PinDescription* d = module.ModuleInfo()->PinAt(n); ++n)
    if (d->GetPinIndex() == pinIndex) return duplicates(*d);
  return false;
}

}  // namespace quillon
