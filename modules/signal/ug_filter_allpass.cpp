/*
 * Filters the signal through a two-state all-pass whose coefficients come from two lookup tables.
 * OnPlugStateChange refreshes the coefficients, selects the per-sample or the fixed loop and, on a
 * wake, calls CheckState. CheckState then books itself once per second until the filter settles,
 * when it hands over to ProcessStatic. settled_ is true exactly while no check is wanted, so a pin
 * change has to clear it before calling CheckState.
 */
#include "modules/signal/ug_filter_allpass.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/module/ModuleClass.h"
#include "modules/signal/AllPassFilter.h"

namespace quillon {
namespace {
namespace allpass {
// Same order as the pins in ListInterface; plug->index is compared with these values.
enum Pin : std::int32_t { kSignal, kPitch, kResonance, kOutput, kFreqScale };
}  // namespace allpass
}  // namespace

QUILLON_REGISTER_MODULE(ug_filter_allpass, u"All Pass", 467, 301, ModuleFlag::onStructure);

void ug_filter_allpass::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal", &signal_).Default(u"0").Linear();
  pins.AudioIn(u"Pitch", &pitch_).Default(u"5").Notes(kOctavePitchNotes);
  pins.AudioIn(u"Resonance", &resonance_)
      .Default(u"5")
      .Notes(u"Controls the rollover frequency band width");
  pins.AudioOut(u"Output", &output_).Default(u"0");
  ListFreqScalePin(pins, &freqScale_);
}

std::int32_t ug_filter_allpass::Open() {
  tableA_.Open(*this, u"ug_filter_allpass A", false, FillAllPassTableA);
  tableB_.Open(*this, u"ug_filter_allpass B", false, FillAllPassTableB);
  ug_base::Open();
  // The general loop is the starting choice; the first pin change replaces it if pitch and
  // resonance are both static.
  SetProcessFunction(&ug_filter_allpass::ProcessModulated);
  z1_ = z2_ = 0.0f;
  return 0;
}

void ug_filter_allpass::SetCoefficients(float pitch, float resonance) {
  const AllPassCoefficients c = AllPassCoefficientsFor(tableA_.Data(), tableB_.Data(), pitch,
                                                       resonance, freqScale_, SampleRate());
  a1_ = c.a1;
  a2_ = c.a2;
}

void ug_filter_allpass::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t) {
  if (plug->index == allpass::kPitch || plug->index == allpass::kResonance ||
      plug->index == allpass::kFreqScale)
    SetCoefficients(Plug(allpass::kPitch)->GetValue(), Plug(allpass::kResonance)->GetValue());
  if (plug->index == allpass::kSignal) Plug(allpass::kOutput)->TransmitState(time, kStateStreaming);
  if (Plug(allpass::kPitch)->streamState == kStateStreaming ||
      Plug(allpass::kResonance)->streamState == kStateStreaming)
    SetProcessFunction(&ug_filter_allpass::ProcessModulated);
  else
    SetProcessFunction(&ug_filter_allpass::ProcessFixed);
  // This comes last because CheckState tests with the new a1_ and a2_ and may select
  // ProcessStatic, which the choice above would otherwise overwrite.
  if (settled_) {
    settled_ = false;
    CheckState();
  }
}

void ug_filter_allpass::CheckState() {
  ZeroIfNotFinite(z1_, z2_);
  if (settled_) return;
  // Only the signal has to be static. An all-pass passes a constant input at unity gain whatever
  // its coefficients, so a moving pitch or resonance does not prevent sleep.
  if (Plug(allpass::kSignal)->streamState != kStateStreaming) {
    const float x = Plug(allpass::kSignal)->GetValue();
    if (a1_ * z1_ + x - a2_ * z2_ == z1_ || std::fabs(z1_ - z2_) < 1.5e-6f) {
      // ProcessStatic writes z1_, so storing x here makes the held output equal the input exactly.
      z1_ = z2_ = x;
      settled_ = true;
      ResetStaticCountdown();
      SetProcessFunction(&ug_filter_allpass::ProcessStatic);
      return;
    }
  }
  // Reached while the signal streams or the state still moves; at 44100 Hz the next check comes
  // 44100 samples later.
  AddTimedCall<&ug_filter_allpass::CheckState>(Clock() + static_cast<std::int64_t>(SampleRate()));
}

void ug_filter_allpass::ProcessModulated(std::int32_t offset, std::int32_t count) {
  const float fs = SampleRate();
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const AllPassCoefficients c = AllPassCoefficientsFor(tableA_.Data(), tableB_.Data(), pitch_[i],
                                                         resonance_[i], freqScale_, fs);
    output_[i] = AllPassStep(z1_, z2_, signal_[i], c.a1, c.a2);
  }
  ZeroIfNotFinite(z1_, z2_);
}

void ug_filter_allpass::ProcessFixed(std::int32_t offset, std::int32_t count) {
  // Local copies let the compiler keep the state in registers, since writes through output_ could
  // otherwise alias the float members.
  float z1 = z1_, z2 = z2_;
  for (std::int32_t i = offset; i < offset + count; ++i)
    output_[i] = AllPassStep(z1, z2, signal_[i], a1_, a2_);
  z1_ = z1;
  z2_ = z2;
  ZeroIfNotFinite(z1_, z2_);
}

void ug_filter_allpass::ProcessStatic(std::int32_t offset, std::int32_t count) {
  std::fill_n(output_ + offset, count, z1_);
  CountDownHold(*this, count, {allpass::kOutput});
}

}  // namespace quillon
