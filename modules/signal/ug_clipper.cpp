/*
 * Limits one signal between two others and stops computing once all three are steady. Open starts
 * with the per-sample loop; each later change of a pin's stream state picks either that loop or a
 * constant fill that counts down to sleep. The same handler passes the combined state on to the
 * output.
 */
#include "modules/signal/ug_clipper.h"

#include <algorithm>

namespace quillon {
namespace {
constexpr std::int32_t kIn = 0, kHi = 1, kLo = 2, kOut = 3;
}

QUILLON_REGISTER_MODULE(ug_clipper, u"Clipper", 419, 317, ModuleFlag::onStructure);

void ug_clipper::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal In", &in_).Default(u"0").Flags(PinFlag::audioInputMark);
  pins.AudioIn(u"Hi Limit", &hi_)
      .Default(u"5")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Clips any input signal above this voltage");
  pins.AudioIn(u"Lo Limit", &lo_)
      .Default(u"-2")
      .Range(u"-100, 0, 0, -10")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Clips any input signal below this voltage");
  pins.AudioOut(u"Signal Out", &out_);
}

std::int32_t ug_clipper::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_clipper::ProcessClip);
  return 0;
}

void ug_clipper::OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t) {
  // The choice below relies on streaming being the highest state: one streaming limit keeps the
  // per-sample loop running even over a steady signal.
  const std::int32_t s =
      std::max({Plug(kIn)->streamState, Plug(kHi)->streamState, Plug(kLo)->streamState});
  if (s == kStateStreaming) {
    SetProcessFunction(&ug_clipper::ProcessClip);
  } else {
    // Restarted on each change, so that a new constant is written in full before the module
    // sleeps.
    ResetStaticCountdown();
    SetProcessFunction(&ug_clipper::ProcessStatic);
  }
  Plug(kOut)->TransmitState(time, s);
}

void ug_clipper::ProcessClip(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i)
    out_[i] = ClipSample(in_[i], hi_[i], lo_[i]);
}

void ug_clipper::ProcessStatic(std::int32_t offset, std::int32_t count) {
  // The first sample stands for the whole range, as no input streams: 0.7 with limits 0.5 and -0.2
  // fills it with 0.5.
  std::fill_n(out_ + offset, count, ClipSample(in_[offset], hi_[offset], lo_[offset]));
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

}  // namespace quillon
