#include "modules/control/ug_comparator.h"

#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {
constexpr std::int32_t kOutput = 2, kHigh = 3, kLow = 4;
}

QUILLON_REGISTER_MODULE(ug_comparator, u"Comparator", 498, 303, ModuleFlag::onStructure);

void ug_comparator::ListInterface(PinList& pins) {
  pins.AudioIn(u"Input A", &in1_)
      .Default(u"8")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"The 2 inputs are compared.  The output goes either high or low depending");
  pins.AudioIn(u"Input B", &in2_).Default(u"8").Flags(PinFlag::audioInputMark);
  pins.AudioOut(u"Output", &out_).Default(u"0");
  pins.FloatIn(u"Hi Out Val", &high_).Default(u"5");
  pins.FloatIn(u"Lo Out Val", &low_).Default(u"-5");
}

void ug_comparator::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  std::int32_t state = ChooseVariant();
  // A new output value over static inputs must be announced, or the modules it drives would keep
  // the old one.
  if (state != kStateStreaming && (plug->index == kHigh || plug->index == kLow))
    state = kStateOneOff;
  Plug(kOutput)->TransmitState(time, state);
}

}  // namespace quillon
