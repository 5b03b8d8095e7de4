/*
 * Runs a one-pole recursion in which the state y moves a fixed fraction of the way to the input on
 * each sample, and outputs either y or the input minus y. OnPlugStateChange picks the process
 * function from the streaming pins and wakes a settled filter. The settling variants run the
 * normal loop, then let Settle switch to ProcessStatic once y has arrived. settled_ ties these
 * together: Settle sets it, a pin change clears it, and GuardState books its next run only while
 * it is false.
 */
#include "modules/signal/ug_filter_1pole.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/module/ModuleClass.h"
#include "modules/signal/OnePoleFilter.h"

namespace quillon {
namespace {
namespace one_pole {

// Same order as the pins in ListInterface; plug->index is compared with these values.
enum Pin : std::int32_t { kSignal, kPitch, kOutput, kFreqScale };
// Values below this are flushed by adding and subtracting it.
constexpr double kFlush = 1e-18;

}  // namespace one_pole
}  // namespace

QUILLON_REGISTER_MODULE(ug_filter_1pole, u"1 Pole LP", 458, 301, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_filter_1pole_hp, u"1 Pole HP", 501, 301, ModuleFlag::onStructure);

void ug_filter_1pole::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal", &signal_).Default(u"0").Linear();
  pins.AudioIn(u"Pitch", &pitch_).Default(u"5").Notes(kSwitchablePitchNotes);
  pins.AudioOut(u"Output", &output_).Default(u"0");
  ListFreqScalePin(pins, &freqScale_);
}

std::int32_t ug_filter_1pole::Open() {
  // Runs after Open's own y := 0, so a static input starts settled instead of gliding from 0.
  AddTimedCall<&ug_filter_1pole::InitStateFromInput>(Clock());
  table_.Open(*this, u"1 pole l", true, FillOnePoleTable);
  ug_base::Open();
  y_ = 0.0f;
  return 0;
}

// A streaming input has no single value to start from, so y stays at 0 in that case.
void ug_filter_1pole::InitStateFromInput() {
  if (Plug(one_pole::kSignal)->streamState != kStateStreaming)
    y_ = Plug(one_pole::kSignal)->GetValue();
}

void ug_filter_1pole::SetCoefficient(float pitch) {
  a_ = OnePoleCoefficient(table_.Data(), pitch, freqScale_, SampleRate());
}

void ug_filter_1pole::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  if (plug->index == one_pole::kPitch || plug->index == one_pole::kFreqScale)
    SetCoefficient(Plug(one_pole::kPitch)->GetValue());
  // The output turns static only by settling.
  if (plug->index == one_pole::kSignal)
    Plug(one_pole::kOutput)->TransmitState(time, kStateStreaming);

  const bool pitchStreams = Plug(one_pole::kPitch)->streamState == kStateStreaming;
  const bool signalStreams = Plug(one_pole::kSignal)->streamState == kStateStreaming;
  // A streaming pitch comes first, since it needs a coefficient per sample whatever the signal
  // does. Those two functions never settle, so the filter stays awake while the pitch moves.
  if (pitchStreams)
    SetProcessFunction(lowPass_ ? &ug_filter_1pole::ProcessLpModulated
                                : &ug_filter_1pole::ProcessHpModulated);
  else if (signalStreams)
    SetProcessFunction(lowPass_ ? &ug_filter_1pole::ProcessLp : &ug_filter_1pole::ProcessHp);
  else
    SetProcessFunction(lowPass_ ? &ug_filter_1pole::ProcessLpSettling
                                : &ug_filter_1pole::ProcessHpSettling);

  if (settled_) {
    settled_ = false;
    GuardState();
  }
}

// The state feeds back into itself, so a NaN or infinity would otherwise persist in every later
// sample.
void ug_filter_1pole::GuardState() {
  ZeroIfNotFinite(y_);
  if (!settled_)
    AddTimedCall<&ug_filter_1pole::GuardState>(Clock() + static_cast<std::int64_t>(SampleRate()));
}

void ug_filter_1pole::ProcessLpModulated(std::int32_t offset, std::int32_t count) {
  const float fs = SampleRate();
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const float a = OnePoleCoefficient(table_.Data(), pitch_[i], freqScale_, fs);
    output_[i] = OnePoleStep(y_, signal_[i], a);
  }
  ZeroIfNotFinite(y_);
}

void ug_filter_1pole::ProcessHpModulated(std::int32_t offset, std::int32_t count) {
  const float fs = SampleRate();
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const float a = OnePoleCoefficient(table_.Data(), pitch_[i], freqScale_, fs);
    output_[i] = signal_[i] - OnePoleStep(y_, signal_[i], a);
  }
  ZeroIfNotFinite(y_);
}

void ug_filter_1pole::ProcessLp(std::int32_t offset, std::int32_t count) {
  // The state stays in double precision for the call; tiny values are flushed to exactly 0.
  double y = y_;
  const double a = a_;
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const double x = signal_[i];
    // With y = 0, x = 1 and a = 0.9 the first two results are 0.1 and 0.19. Adding and subtracting
    // kFlush rounds a remainder such as 1e-36 to exactly 0, which keeps a long decay out of slow
    // denormal numbers. It depends on the compiler keeping the operations in this order.
    y = (y - x) * a + x + one_pole::kFlush - one_pole::kFlush;
    output_[i] = static_cast<float>(y);
  }
  y_ = static_cast<float>(y);
  ZeroIfNotFinite(y_);
}

void ug_filter_1pole::ProcessHp(std::int32_t offset, std::int32_t count) {
  // OnePoleStep advances y_ as it returns it, so it must run exactly once per sample.
  for (std::int32_t i = offset; i < offset + count; ++i)
    output_[i] = signal_[i] - OnePoleStep(y_, signal_[i], a_);
  ZeroIfNotFinite(y_);
}

void ug_filter_1pole::ProcessLpSettling(std::int32_t offset, std::int32_t count) {
  ProcessLp(offset, count);
  // The signal is static whenever this function is selected, so its first sample stands for the
  // whole call.
  const float x0 = signal_[offset];
  // The exact comparison catches a state that rounding has stopped short of the input. Near 10
  // neighbouring floats lie about 1e-6 apart, so with a close to 1 the step can round away while
  // the gap is still above the 1e-6 limit.
  Settle(x0, (y_ - x0) * a_ + x0 == y_ || std::fabs(x0 - y_) < 1e-6f);
}

void ug_filter_1pole::ProcessHpSettling(std::int32_t offset, std::int32_t count) {
  ProcessHp(offset, count);
  const float x0 = signal_[offset];
  Settle(x0, (y_ - x0) * a_ == 0.0f || std::fabs(x0 - y_) < 1e-6f);
}

void ug_filter_1pole::Settle(float x0, bool settled) {
  if (!settled) return;
  // Removes the last small gap, so the held output is exactly x0 for the low-pass, matching the 0
  // that ProcessStatic writes for the high-pass.
  y_ = x0;
  settled_ = true;
  ResetStaticCountdown();
  SetProcessFunction(&ug_filter_1pole::ProcessStatic);
}

void ug_filter_1pole::ProcessStatic(std::int32_t offset, std::int32_t count) {
  std::fill_n(output_ + offset, count, lowPass_ ? y_ : 0.0f);
  CountDownHold(*this, count, {one_pole::kOutput});
}

}  // namespace quillon
