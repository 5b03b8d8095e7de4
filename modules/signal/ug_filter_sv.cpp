/*
 * Advances a two-value filter state, b_ and c_, by one step per sample and derives the outputs
 * from it. A pin change enters at OnPlugStateChange, which refreshes f_, q_ and limit_, picks a
 * processing loop and, after a rest, restarts the periodic CheckState. The filtering loops go
 * through Run and differ in where f and q come from and which buffers they write. The lookup
 * tables must be open before a coefficient is computed, and resonance comes before pitch because
 * it yields the cutoff limit.
 */
#include "modules/signal/ug_filter_sv.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/ModuleClass.h"
#include "modules/signal/StateVariableFilter.h"

namespace quillon {
namespace {
namespace state_variable {
// The values serve as plug indexes, so their order must match the order in which ListInterface
// declares the pins.
enum Pin : std::int32_t {
  kSignal,
  kPitch,
  kResonance,
  kLowPass,
  kHighPass,
  kBandPass,
  kBandReject,
  kFreqScale
};
}  // namespace state_variable
}  // namespace

QUILLON_REGISTER_MODULE(ug_filter_sv, u"SV Filter", 412, 144, ModuleFlag::onStructure);

void ug_filter_sv::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal", &signal_).Default(u"0").Linear();
  pins.AudioIn(u"Pitch", &pitch_).Default(u"5").Notes(kOctavePitchNotes);
  pins.AudioIn(u"Resonance", &resonance_).Default(u"5").Notes(kEmphasisNotes);
  pins.AudioOut(u"Low Pass", &lowPass_).Default(u"0");
  pins.AudioOut(u"Hi Pass", &highPass_).Default(u"0");
  pins.AudioOut(u"Band Pass", &bandPass_).Default(u"0");
  pins.AudioOut(u"Band Reject", &bandReject_).Default(u"0");
  ListFreqScalePin(pins, &freqScale_);
}

// Both tables are opened before UpdateFixedCoefficients, which reads them. The output wiring is
// examined only here, so the two "only" flags keep their values until the next Open.
std::int32_t ug_filter_sv::Open() {
  AddTimedCall<&ug_filter_sv::InitStateFromInput>(Clock());
  cutoffTable_.Open(*this, u"ug_filter_sv Cutoff", true, FillSvCutoffTable);
  limitTable_.Open(*this, u"ug_filter_sv Resonance Limit", false, FillSvLimitTable);
  ug_base::Open();
  // Ready before the first sample even if no pin state ever arrives (a full event pool).
  UpdateFixedCoefficients();
  SetProcessFunction(&ug_filter_sv::ProcessFull);
  lowPassOnly_ = highPassOnly_ = false;
  const auto unwired = [this](std::int32_t pin) { return !Plug(pin)->HasRealConnection(); };
  // With neither band output wired, an unwired high-pass permits the low-pass loop and an unwired
  // low-pass permits the high-pass loop. With all four unwired both flags are set, and
  // ChooseProcessFunction tests the low-pass first.
  if (unwired(state_variable::kBandPass) && unwired(state_variable::kBandReject)) {
    lowPassOnly_ = unwired(state_variable::kHighPass);
    highPassOnly_ = unwired(state_variable::kLowPass);
  }
  return 0;
}

// Starts b_ at a static input's value, so the low-pass begins there instead of climbing from 0. c_
// stays 0, which is the same resting state that CheckState sets.
void ug_filter_sv::InitStateFromInput() {
  if (!Streams(state_variable::kSignal)) b_ = Plug(state_variable::kSignal)->GetValue();
}

bool ug_filter_sv::Streams(std::int32_t pin) const {
  return Plug(pin)->streamState == kStateStreaming;
}

// Uses the stored limit_, so limit_ must already belong to the present resonance;
// UpdateFixedCoefficients therefore sets it before f_.
float ug_filter_sv::CutoffFromPitch(float pitch) const {
  return SvCutoffFromPitch(cutoffTable_.Data(), pitch, freqScale_, SampleRate(), limit_);
}

void ug_filter_sv::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  const std::int32_t pin = plug->index;
  if ((pin == state_variable::kResonance || pin == state_variable::kPitch ||
       pin == state_variable::kFreqScale) &&
      state != kStateStreaming)
    UpdateFixedCoefficients();
  // The outputs are announced as streaming even when the input turns static, because the filter
  // keeps moving until its state has settled.
  if (pin == state_variable::kSignal)
    for (const std::int32_t out : {state_variable::kLowPass, state_variable::kHighPass,
                                   state_variable::kBandPass, state_variable::kBandReject})
      Plug(out)->TransmitState(time, kStateStreaming);
  // CheckState has to follow the choice of loop: it may install ProcessStatic, which
  // ChooseProcessFunction would otherwise overwrite. settled_ starts true, so the first pin change
  // also starts the once-per-second chain; while that chain runs settled_ is false and no second
  // one begins.
  ChooseProcessFunction();
  if (settled_) {
    settled_ = false;
    CheckState();
  }
}

void ug_filter_sv::UpdateFixedCoefficients() {
  const SvDamping d =
      SvDampingFor(limitTable_.Data(), Plug(state_variable::kResonance)->GetValue());
  q_ = d.q;
  limit_ = d.limit;
  f_ = CutoffFromPitch(Plug(state_variable::kPitch)->GetValue());
}

// Streaming resonance is tested first because ProcessFull is the one loop that recomputes q per
// sample. High-pass-only with a streaming pitch also ends in ProcessFull, which writes all four
// buffers.
void ug_filter_sv::ChooseProcessFunction() {
  const bool pitchStreams = Streams(state_variable::kPitch);
  if (Streams(state_variable::kResonance))
    SetProcessFunction(&ug_filter_sv::ProcessFull);
  else if (lowPassOnly_)
    SetProcessFunction(pitchStreams ? &ug_filter_sv::ProcessLowPassModulated
                                    : &ug_filter_sv::ProcessLowPass);
  else if (highPassOnly_ && !pitchStreams)
    SetProcessFunction(&ug_filter_sv::ProcessHighPass);
  else
    // Every output wired and nothing modulated: the fixed coefficients give what the full loop
    // would compute per sample.
    SetProcessFunction(pitchStreams ? &ug_filter_sv::ProcessFull : &ug_filter_sv::ProcessFullFixed);
}

void ug_filter_sv::CheckState() {
  ZeroIfNotFinite(b_, c_);
  if (settled_) return;
  if (!Streams(state_variable::kSignal)) {
    const float x = Plug(state_variable::kSignal)->GetValue();
    const std::int32_t o = BlockOffset();
    // This block is written only up to o - 1, so lowPass_[o] is still the previous block's sample,
    // one block length minus one sample older. With 64-sample blocks and o = 0, entries 0 and 63
    // are compared.
    const std::int32_t before = o == 0 ? AudioMaster()->BlockSize() - 1 : o - 1;
    // The high-pass-only loop never writes "Low Pass", so there the buffer proves nothing.
    const bool lowPassHeld = !highPassOnly_ && lowPass_[o] == lowPass_[before];
    if (lowPassHeld || std::fabs(b_ - x) + std::fabs(c_) < 1e-6f) {
      // Puts the state exactly at rest, with the low-pass equal to the input and the band-pass at
      // 0. Returning without a new timed call ends the chain until a pin changes.
      b_ = x;
      c_ = 0.0f;
      settled_ = true;
      ResetStaticCountdown();
      SetProcessFunction(&ug_filter_sv::ProcessStatic);
      return;
    }
  }
  AddTimedCall<&ug_filter_sv::CheckState>(Clock() + static_cast<std::int64_t>(SampleRate()));
}

template <class Coefficients, class Write>
void ug_filter_sv::Run(std::int32_t offset, std::int32_t count, Coefficients coefficients,
                       Write write) {
  // The state lives in locals during the loop, so `write` must use its arguments: b_ and c_ are
  // stale until the loop ends.
  float b = b_, c = c_, hp;
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const auto [f, q] = coefficients(i);
    SvStep(b, c, signal_[i], f, q, hp);
    write(i, b, c, hp);
  }
  b_ = b;
  c_ = c;
  ZeroIfNotFinite(b_, c_);
}

void ug_filter_sv::ProcessFull(std::int32_t offset, std::int32_t count) {
  const float* cutoff = cutoffTable_.Data();
  const float* limits = limitTable_.Data();
  const float fs = SampleRate();
  Run(
      offset, count,
      [&](std::int32_t i) {
        // Resonance may differ at each sample, so the cutoff is bounded by this sample's d.limit
        // and not by the stored limit_.
        const SvDamping d = SvDampingFor(limits, resonance_[i]);
        return std::pair{SvCutoffFromPitch(cutoff, pitch_[i], freqScale_, fs, d.limit), d.q};
      },
      AllOutputs());
}

void ug_filter_sv::ProcessFullFixed(std::int32_t offset, std::int32_t count) {
  Run(offset, count, Fixed(), AllOutputs());
}

void ug_filter_sv::ProcessLowPass(std::int32_t offset, std::int32_t count) {
  Run(offset, count, Fixed(), LowPassOnly());
}

// Resonance does not stream here, so one q and the stored limit_ hold for the whole call and only
// pitch is read per sample.
void ug_filter_sv::ProcessLowPassModulated(std::int32_t offset, std::int32_t count) {
  const float q = q_;
  Run(
      offset, count,
      [&](std::int32_t i) {
        return std::pair{CutoffFromPitch(pitch_[i]), q};
      },
      LowPassOnly());
}

void ug_filter_sv::ProcessHighPass(std::int32_t offset, std::int32_t count) {
  Run(offset, count, Fixed(),
      [this](std::int32_t i, float, float, float hp) { highPass_[i] = hp; });
}

// Writes what AllOutputs would give at rest: with hp = 0 and c_ = 0, band-reject is hp + b, the
// same value as the low-pass.
void ug_filter_sv::ProcessStatic(std::int32_t offset, std::int32_t count) {
  std::fill_n(lowPass_ + offset, count, b_);
  std::fill_n(bandReject_ + offset, count, b_);
  std::fill_n(highPass_ + offset, count, 0.0f);
  std::fill_n(bandPass_ + offset, count, 0.0f);
  CountDownHold(*this, count,
                {state_variable::kLowPass, state_variable::kHighPass, state_variable::kBandPass,
                 state_variable::kBandReject});
}

}  // namespace quillon
