/*
 * Publishes constant outputs in a single pass over the plugs during Open, and leaves the module on
 * the sleeping process function from then on.
 */
#include "modules/control/ug_fixed_values.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_fixed_values, u"Fixed Values", 462, 32828, ModuleFlag::onStructure);

void ug_fixed_values::ListInterface(PinList& pins) {
  pins.AudioOut(u"Spare Value")
      .Default(u"0")
      .Flags(PinFlag::autoDuplicate | PinFlag::autoRename | PinFlag::adoptsInputDefault |
             PinFlag::fromPlug)
      .Notes(u"Pre-Set Voltage");
}

std::int32_t ug_fixed_values::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_base::SleepProcess);
  for (const auto& plug : Plugs()) {
    // Audio values already stand in the sample block, so announcing a one-off state is enough.
    if (plug->datatype == kDtAudio)
      plug->TransmitState(Clock(), kStateOneOff);
    else
      SendPinValue(Clock(), plug.get());
  }
  return 0;
}

}  // namespace quillon
