/*
 * Switches between two process functions around the derived module's ProcessBlock, following the
 * state of the input.
 */
#include "modules/signal/ug_generic_1_1.h"

#include <memory>

namespace quillon {
namespace {
namespace generic_1_1 {
constexpr std::int32_t kOutput = 1;
}  // namespace generic_1_1
}  // namespace

void ug_generic_1_1::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_).Default(u"0").Flags(PinFlag::audioInputMark);
  pins.AudioOut(u"Signal Out", &out_);
}

std::int32_t ug_generic_1_1::Open() {
  SetProcessFunction(&ug_generic_1_1::CallProcessBlock);
  return ug_base::Open();
}

// Each non-streaming change restarts the countdown, so a new value arriving during an earlier
// countdown still fills a full block.
void ug_generic_1_1::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t state) {
  Plug(generic_1_1::kOutput)->TransmitState(time, state);
  if (state == kStateStreaming) {
    SetProcessFunction(&ug_generic_1_1::CallProcessBlock);
  } else {
    ResetStaticCountdown();
    SetProcessFunction(&ug_generic_1_1::ProcessCountdown);
  }
}

void ug_generic_1_1::CallProcessBlock(std::int32_t offset, std::int32_t count) {
  ProcessBlock(offset, count);
}

// The samples are written before the countdown is tested, so the run that ends it is still filled.
void ug_generic_1_1::ProcessCountdown(std::int32_t offset, std::int32_t count) {
  ProcessBlock(offset, count);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
