#include "modules/control/ug_comparator.h"

#include <algorithm>

#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {
constexpr std::int32_t kInputA = 0, kInputB = 1, kOutput = 2, kHigh = 3, kLow = 4;
}

QUILLON_REGISTER_MODULE(ug_comparator, u"Comparator", 498, 303, kModuleOnStructure);

void ug_comparator::ListInterface(PinList& pins) {
  pins.AudioIn(u"Input A", &inA_)
      .Default(u"8")
      .Flags(kPinAudioInputMark)
      .Notes(u"The 2 inputs are compared.  The output goes either high or low depending");
  pins.AudioIn(u"Input B", &inB_).Default(u"8").Flags(kPinAudioInputMark);
  pins.AudioOut(u"Output", &out_).Default(u"0");
  pins.FloatIn(u"Hi Out Val", &high_).Default(u"5");
  pins.FloatIn(u"Lo Out Val", &low_).Default(u"-5");
}

void ug_comparator::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  const std::int32_t stateA = Plug(kInputA)->streamState;
  const std::int32_t stateB = Plug(kInputB)->streamState;
  std::int32_t state = std::max(stateA, stateB);
  if (state == kStateStreaming) {
    if (stateA <= kStateOneOff)
      SetProcessFunction(&ug_comparator::ProcessAStatic);
    else if (stateB <= kStateOneOff)
      SetProcessFunction(&ug_comparator::ProcessBStatic);
    else
      SetProcessFunction(&ug_comparator::ProcessStreaming);
  } else {
    SetProcessFunction(&ug_comparator::ProcessStatic);
    ResetStaticCountdown();
    // A new output value over static inputs must be announced, or the modules it drives would
    // keep the old one.
    if (plug->index == kHigh || plug->index == kLow) state = kStateOneOff;
  }
  Plug(kOutput)->TransmitState(time, state);
}

void ug_comparator::ProcessStreaming(std::int32_t offset, std::int32_t count) {
  const float high = high_ * 0.1f, low = low_ * 0.1f;
  for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = inA_[i] > inB_[i] ? high : low;
}

void ug_comparator::ProcessAStatic(std::int32_t offset, std::int32_t count) {
  const float high = high_ * 0.1f, low = low_ * 0.1f, a = inA_[offset];
  for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = a > inB_[i] ? high : low;
}

void ug_comparator::ProcessBStatic(std::int32_t offset, std::int32_t count) {
  const float high = high_ * 0.1f, low = low_ * 0.1f, b = inB_[offset];
  for (std::int32_t i = offset; i < offset + count; ++i) out_[i] = inA_[i] > b ? high : low;
}

void ug_comparator::ProcessStatic(std::int32_t offset, std::int32_t count) {
  const float v = (inA_[offset] > inB_[offset] ? high_ : low_) * 0.1f;
  std::fill_n(out_ + offset, count, v);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
