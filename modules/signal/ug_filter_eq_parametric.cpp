/*
 * Applies a peaking equaliser as a single biquad section, with its past inputs and outputs in
 * history_. Pin changes recompute the coefficients, mark the output as streaming when the signal
 * changed, and choose between the per-sample and the fixed loop. CheckState runs about once per
 * second while the filter is awake and compares the history with a static input. When they agree
 * it stores settledValue_, which ProcessStatic then writes, and stops booking itself until a pin
 * change clears settled_.
 */
#include "modules/signal/ug_filter_eq_parametric.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/module/ModuleClass.h"

namespace quillon {
namespace {
namespace eq_parametric {

// Same order as the pins in ListInterface; plug->index is compared with these values.
enum Pin : std::int32_t { kSignal, kPitch, kResonance, kOutput, kMode, kBoostCut, kFreqScale };
constexpr float kTiny = 1.5e-6f;

// False when either value is NaN, so a broken history can never count as settled.
bool Near(float a, float b) { return std::fabs(a - b) < kTiny; }

}  // namespace eq_parametric
}  // namespace

QUILLON_REGISTER_MODULE(ug_filter_eq_parametric, u"Parametric EQ", 509, 32829,
                        ModuleFlag::onStructure);

void ug_filter_eq_parametric::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal", &signal_).Default(u"0").Linear();
  pins.AudioIn(u"Pitch", &pitch_).Default(u"5").Notes(kSwitchablePitchNotes);
  pins.AudioIn(u"Resonance", &resonance_).Default(u"5").Notes(kEmphasisNotes);
  pins.AudioOut(u"Output", &output_).Default(u"0");
  pins.EnumIn(u"Mode", &mode_).Default(u"0").List(u"4 Pole LP").Notes(u"Not used at present");
  // Read, despite its notes text.
  pins.AudioIn(u"Boost/Cut", &boost_)
      .Default(u"0")
      .Range(u"10,-10,10,-10")
      .Notes(u"For Parametric Filters, +ve = boost, -ve = cut. NOT USED AT PRESENT");
  ListFreqScalePin(pins, &freqScale_);
}

std::int32_t ug_filter_eq_parametric::Open() {
  ug_base::Open();
  SetProcessFunction(&ug_filter_eq_parametric::ProcessModulated);
  history_ = BiquadHistory{};
  settledValue_ = 0.0f;
  CheckState();
  return 0;
}

void ug_filter_eq_parametric::SetCoefficients(float pitch, float resonance, float boost) {
  // Computed directly from the pin values, without the lookup tables the other filters open.
  coefficients_ = PeakingEqFor(pitch, resonance, boost, freqScale_, SampleRate());
}

void ug_filter_eq_parametric::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  const std::int32_t pin = plug->index;
  if (pin == eq_parametric::kBoostCut || pin == eq_parametric::kResonance ||
      pin == eq_parametric::kPitch || pin == eq_parametric::kFreqScale)
    SetCoefficients(Plug(eq_parametric::kPitch)->GetValue(),
                    Plug(eq_parametric::kResonance)->GetValue(),
                    Plug(eq_parametric::kBoostCut)->GetValue());
  if (pin == eq_parametric::kSignal)
    Plug(eq_parametric::kOutput)->TransmitState(time, kStateStreaming);
  // Any wake restarts the check, so a filter woken by a control change sleeps again once settled.
  if (settled_ && pin != eq_parametric::kMode) {
    settled_ = false;
    // The first check comes a full second after the wake, so the filter runs at least that long
    // before it can settle again.
    AddTimedCall<&ug_filter_eq_parametric::CheckState>(Clock() +
                                                       static_cast<std::int64_t>(SampleRate()));
  }
  if (Plug(eq_parametric::kPitch)->streamState == kStateStreaming)
    SetProcessFunction(&ug_filter_eq_parametric::ProcessModulated);
  else
    SetProcessFunction(&ug_filter_eq_parametric::ProcessFixed);
}

void ug_filter_eq_parametric::CheckState() {
  BiquadHistory& h = history_;
  // Past outputs feed the next one, so a non-finite y1 would spread to every later sample; the
  // whole history restarts from 0.
  if (!std::isfinite(h.y1)) h = BiquadHistory{};
  if (settled_) return;
  if (Plug(eq_parametric::kSignal)->streamState != kStateStreaming) {
    const float x = Plug(eq_parametric::kSignal)->GetValue();
    // A peaking equaliser has unity gain for a constant input, so at rest the outputs equal the
    // input just as the past inputs do. With x = 5, all four values must lie within 1.5e-6 of 5,
    // and the held output is then exactly 5. Testing two samples of each rules out a signal that
    // merely crosses x.
    if (eq_parametric::Near(h.x1, x) && eq_parametric::Near(h.x2, x) &&
        eq_parametric::Near(h.y1, x) && eq_parametric::Near(h.y2, x)) {
      settledValue_ = x;
      settled_ = true;
      ResetStaticCountdown();
      SetProcessFunction(&ug_filter_eq_parametric::ProcessStatic);
      return;
    }
  }
  // Booked only when the filter has not settled, so no timed call remains pending from here during
  // sleep.
  AddTimedCall<&ug_filter_eq_parametric::CheckState>(Clock() +
                                                     static_cast<std::int64_t>(SampleRate()));
}

void ug_filter_eq_parametric::ProcessModulated(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i) {
    // The coefficients are stored in the member, so after the call they are those of the last
    // sample.
    SetCoefficients(pitch_[i], resonance_[i], boost_[i]);
    output_[i] = BiquadStep(history_, coefficients_, signal_[i]);
  }
  ZeroIfNotFinite(history_.x1, history_.x2, history_.y1, history_.y2);
}

void ug_filter_eq_parametric::ProcessFixed(std::int32_t offset, std::int32_t count) {
  // Local copies spare the loop from reloading members after each write through output_; the
  // history must be stored back before the check below.
  BiquadHistory h = history_;
  const BiquadCoefficients c = coefficients_;
  for (std::int32_t i = offset; i < offset + count; ++i) output_[i] = BiquadStep(h, c, signal_[i]);
  history_ = h;
  ZeroIfNotFinite(history_.x1, history_.x2, history_.y1, history_.y2);
}

void ug_filter_eq_parametric::ProcessStatic(std::int32_t offset, std::int32_t count) {
  // The value stays the input recorded by CheckState; history_ is left as it was, ready for the
  // next wake.
  std::fill_n(output_ + offset, count, settledValue_);
  CountDownHold(*this, count, {eq_parametric::kOutput});
}

}  // namespace quillon
