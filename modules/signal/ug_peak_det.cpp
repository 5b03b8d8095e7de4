/*
 * Tracks the magnitude of the input with separate rise and fall rates and outputs the tracked
 * level. OnPlugStateChange refreshes the coefficients and picks the process function from what is
 * streaming; all paths but the settled one advance the shared level_ through Step. A constant
 * input leads from ProcessStaticInput to ProcessSettled and then to sleep, until a plug event
 * picks a function again.
 */
#include "modules/signal/ug_peak_det.h"

#include <algorithm>

namespace quillon {
namespace {
namespace peak_det {
constexpr std::int32_t kIn = 0, kAttack = 1, kDecay = 2, kOut = 3;
}  // namespace peak_det
}  // namespace

QUILLON_REGISTER_MODULE(ug_peak_det, u"Peak Follower", 441, 303, ModuleFlag::onStructure);

void ug_peak_det::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_)
      .Default(u"0")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Input signal");
  pins.AudioIn(u"Attack", &attack_)
      .Default(u"8")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Rate at which current_level rises to track input level");
  pins.AudioIn(u"Decay", &decay_)
      .Default(u"7")
      .Flags(PinFlag::audioInputMark)
      .Notes(u"Rate at which current_level falls to track input level");
  pins.AudioOut(u"Signal Out", &out_).Default(u"0").Notes(u"current_level Signal");
}

void ug_peak_det::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  if (plug->index == peak_det::kAttack)
    attackCoefficient_ = PeakFollowerCoefficient(plug->GetValue(), SampleRate());
  else if (plug->index == peak_det::kDecay)
    decayCoefficient_ = PeakFollowerCoefficient(plug->GetValue(), SampleRate());

  // Streaming rates come first whatever the input does, because the stored coefficients hold for
  // constant rates only. That path has no settling test, so it does not lead to sleep.
  if (Plug(peak_det::kAttack)->streamState == kStateStreaming ||
      Plug(peak_det::kDecay)->streamState == kStateStreaming) {
    SetProcessFunction(&ug_peak_det::ProcessStreamingRates);
  } else {
    ResetStaticCountdown();
    SetProcessFunction(Plug(peak_det::kIn)->streamState == kStateStreaming
                           ? &ug_peak_det::ProcessStreamingInput
                           : &ug_peak_det::ProcessStaticInput);
  }
  Plug(peak_det::kOut)->TransmitState(time, kStateStreaming);
}

void ug_peak_det::ProcessStreamingInput(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i)
    out_[i] = Step(std::fabs(in_[i]), attackCoefficient_, decayCoefficient_);
}

void ug_peak_det::ProcessStreamingRates(std::int32_t offset, std::int32_t count) {
  const float fs = SampleRate();
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const double a = std::fabs(in_[i]);
    // Only the coefficient of the step's direction is needed.
    const double c = PeakFollowerCoefficient(a > level_ ? attack_[i] : decay_[i], fs);
    // The direction is already decided, so the one coefficient is passed for both.
    out_[i] = Step(a, c, c);
  }
}

void ug_peak_det::ProcessStaticInput(std::int32_t offset, std::int32_t count) {
  const double a = std::fabs(in_[offset]);
  for (std::int32_t i = offset; i < offset + count; ++i)
    out_[i] = Step(a, attackCoefficient_, decayCoefficient_);
  // The gap shrinks geometrically and is tested once a call. From 0 towards 0.5 at 44100 Hz with
  // an attack value of 0.8, the coefficient is about 0.99717 and the gap falls below 1e-6 after
  // some 4630 samples.
  if (std::fabs(static_cast<float>(level_ - a)) < 1e-6f) {
    ResetStaticCountdown();
    SetProcessFunction(&ug_peak_det::ProcessSettled);
  }
}

void ug_peak_det::ProcessSettled(std::int32_t offset, std::int32_t count) {
  std::fill_n(out_ + offset, count, std::fabs(in_[offset]));
  if (CountDownStatic(count)) {
    SetProcessFunction(&ug_base::SleepProcess);
    // Dated just after the last sample written by this call.
    Plug(peak_det::kOut)->TransmitState(Clock() + count, kStateStatic);
  }
}

}  // namespace quillon
