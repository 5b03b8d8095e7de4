#include "engine/container/ug_io_mod.h"

#include <memory>

#include "registry/DspFactory.h"
#include "registry/InterfaceObject.h"

namespace quillon {
namespace {
constexpr std::uint32_t kIoModFlags = 0x41;
constexpr std::uint32_t kSparePinFlags =
    kPinStructureBoundary | kPinFromPlug | kPinAutoDuplicate | kPinAutoRename;
}  // namespace

QUILLON_REGISTER_DSP_FACTORY(u"IO Mod", ug_io_mod);

ug_io_mod::ug_io_mod() {
  AddFlags(kIoModFlags);
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_io_mod::ListInterface(InterfaceList& list) {
  list.push_back(std::make_unique<InterfaceObject>(
      nullptr, u"Spare", kDirIn, kDtAudio, u"0", u"", kSparePinFlags,
      u"Connection to modules outside (at higher level of structure)"));
}

std::int32_t ug_io_mod::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_base::SleepProcess);
  AddEvent(Events().Make(Clock(), UET_UI_NOTIFY, 1, 0));
  return 0;
}

}  // namespace quillon
