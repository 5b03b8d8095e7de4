/*
 * Declares and registers a structure's connector module, which sleeps from construction on and
 * does nothing at Open but queue one notification.
 */
#include "engine/container/ug_io_mod.h"

#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {
constexpr DspFlags kIoModFlags = DspFlag::containerIo | DspFlag::polyStop;
}  // namespace

QUILLON_REGISTER_MODULE(ug_io_mod, u"IO Mod", 404, 0,
                        ModuleFlag::onStructure | ModuleFlag::containerIo | ModuleFlag::carried2);

ug_io_mod::ug_io_mod() {
  AddFlags(kIoModFlags);
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_io_mod::ListInterface(PinList& pins) {
  pins.AudioIn(u"Spare")
      .Default(u"0")
      .AutoDuplicate()
      .Flags(PinFlag::structureBoundary | PinFlag::fromPlug | PinFlag::autoRename)
      .Notes(u"Connection to modules outside (at higher level of structure)");
}

std::int32_t ug_io_mod::Open() {
  ug_base::Open();
  // Set again after the base's Open, so the module sleeps whatever that call chose.
  SetProcessFunction(&ug_base::SleepProcess);
  // Events still reach a sleeping module, so this one can resend the outputs.
  AddEvent(Events().Make(Clock(), UET_UI_NOTIFY, kNotifyResendOutputs, 0));
  return 0;
}

}  // namespace quillon
