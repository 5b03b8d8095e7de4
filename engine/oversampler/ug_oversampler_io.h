#pragma once
// The two boundary modules of an oversampled structure (see ug_oversampler.h). Both sit in the
// inner structure and run in the inner run list, but read or write the buffers of the
// oversampler's outer pins: the in module ("ug_oversampler_in") at the structure's inputs, the
// out module ("ug_oversampler_out") at its outputs. They have no pins of their own: each outer
// pin of the oversampler gets a boundary pin of the same datatype facing the other way.
//
// Audio crosses through a low-pass filter per pin: for a filter setting S of 10 or less an
// elliptic IIR of order S with 1 dB pass-band ripple, its pass band ending at 0.46 and its stop
// band starting at 0.5 of the lower rate; above 10 a Hann-windowed sinc FIR of S & ~3 taps with
// its cutoff at the lower rate's Nyquist frequency (tables shared by the whole process).
// Interpolation feeds N x each lower-rate sample followed by N - 1 zeros; decimation keeps every
// N-th filtered sample. Pin values, MIDI and stream states cross as events, unfiltered. Going up
// (a positive rate) the in module interpolates and the out module decimates as their process
// functions; going down the oversampler calls the in module to decimate before the inner run and
// the out module to interpolate after it.
//
// A pin whose source stops streaming keeps filtering until its output has stayed within a
// tolerance of the source's value for one whole block (1e-6 for the interpolating in module,
// 6e-8 otherwise), having written exactly that value meanwhile; it then announces a one-off and
// costs nothing until its source changes. Meanwhile an IIR runs on the distance from that value
// (IirCascade::ShiftSteadyState): the images of a zero-stuffed constant, which no stop band holds
// down below the tolerance, and the rounding of the stages' steady states both die out, so the
// output reaches the value at every factor and order.
//
// Threads: built and opened on the GUI thread while the engine is stopped; everything else on
// the audio thread, where nothing allocates.

#include <cstdint>
#include <vector>

#include "engine/master/SharedTable.h"
#include "engine/module/ug_base.h"
#include "engine/oversampler/BoundaryFilters.h"

namespace quillon {

class ug_oversampler;

class ug_oversampler_io : public ug_base {
 public:
  // Settle states of a pin: streaming, its source stopped streaming, or (above 0) samples still
  // to settle; 0 once static.
  static constexpr std::int32_t kStreaming = -1;
  static constexpr std::int32_t kStopped = -2;

  ug_oversampler_io();
  // Before pins are added (or paired). `factor` >= 1; `filter` the filter setting (1 and up);
  // `up` for a positive rate.
  void Configure(ug_oversampler* owner, std::int32_t factor, std::int32_t filter, bool up);
  // A new pin mirroring the oversampler's `outer` pin (same datatype, opposite direction).
  UPlug* AddBoundaryPin(UPlug* outer);
  // A clone's existing pin `index` (copied from its prototype) mirrors `outer`; pins are paired
  // in increasing order.
  UPlug* PairBoundaryPin(std::int32_t index, UPlug* outer);
  // Filters made (shared FIR tables filled by their first user), every pin streaming.
  std::int32_t Open() override;
  // The outer buffer position of the outer run that starts (audio thread).
  void BeginOuterRun(std::int32_t outerOffset) { outerPos_ = outerOffset; }

  std::int32_t Factor() const { return factor_; }
  // Going down: the outer samples before the next inner one (audio thread).
  std::int32_t Phase() const { return phase_; }
  bool UsesFir() const { return fir_; }
  std::int32_t FirTaps() const { return taps_; }
  std::int32_t SettleState(std::int32_t pin) const {
    return filters_[static_cast<std::size_t>(pin)].settle;
  }
  const IirCascade& Cascade(std::int32_t pin) const {
    return filters_[static_cast<std::size_t>(pin)].iir;
  }
  // The shared tables' names for T taps at factor N.
  static std::u16string PlainTableName(std::int32_t taps, std::int32_t factor);
  static std::u16string PolyphaseTableName(std::int32_t taps, std::int32_t factor);

 protected:
  struct PinFilter {
    UPlug* partner = nullptr;  // the oversampler's outer pin
    IirCascade iir;
    FirHistory fir;
    std::int32_t settle = kStreaming;
    bool held = false;  // the IIR runs on the distance from heldValue
    float heldValue = 0;
  };
  // Before a run: an IIR whose source is not streaming runs on the distance from `value`, one
  // whose source streams on the signal itself.
  void HoldFilter(PinFilter& f, float value) const;
  // Lower to higher rate: `count` output samples from the input samples at `in`.
  void InterpolatePin(PinFilter& f, const float* in, float* out, std::int32_t count);
  // Higher to lower rate: `count` input samples give LowerRateSamples(count) outputs.
  void DecimatePin(PinFilter& f, const float* in, float* out, std::int32_t count);
  // The samples of the run (one input sample per N output samples).
  std::int32_t LowerRateSamples(std::int32_t higherRateCount) const {
    return (factor_ + higherRateCount - phase_ - 1) / factor_;
  }
  void AdvancePhase(std::int32_t higherRateCount) {
    phase_ = (factor_ + phase_ - higherRateCount % factor_) % factor_;
  }
  // A stopped pin starts counting down one block at the end of the run in which it was seen.
  void StartSettling(PinFilter& f) const;
  // The settle step of the in module's interpolator (tolerance 1e-6); true once settled.
  bool SettleInterpolated(PinFilter& f, float* out, std::int32_t count, float value) const;
  // The settle step of the decimator (tolerance 6e-8), per produced sample.
  bool SettleProduced(PinFilter& f, float* out, std::int32_t count, float value) const;
  // A stream start keeps the pin processing; a stop starts settling.
  void OnSourceState(std::int32_t pin, std::int32_t type);
  PinFilter* AudioFilter(std::int32_t pin);
  // Inner buffer positions wrap at the block's end; going down an inner run may cross it.
  std::int32_t InnerIndex(std::int32_t position) const { return position % block_; }

  ug_oversampler* owner_ = nullptr;
  std::int32_t factor_ = 1;
  bool up_ = true;
  std::int32_t block_ = 1;
  std::vector<float> scratch_;  // going down: one run's inner samples in a row
  std::int32_t filter_ = 5;
  std::int32_t phase_ = 0;
  std::int32_t outerPos_ = 0;
  bool fir_ = false;
  std::int32_t taps_ = 0;
  std::vector<PinFilter> filters_;  // per pin
  SharedTable plainTable_;
  SharedTable polyphaseTable_;

 private:
  void PrepareFilters();
};

class ug_oversampler_in : public ug_oversampler_io {
 public:
  ug_base* Create() override { return new ug_oversampler_in; }
  std::int32_t Open() override;
  // Values and MIDI are sent on by the pin at once; stream states make the pin stream.
  void HandleEvent(TimedEvent* event) override;
  // Process function going up: `count` inner samples from the outer pins' buffers.
  void Interpolate(std::int32_t offset, std::int32_t count);
  // Going down, before the inner run: `count` outer samples from `offset` on become the inner
  // samples of the run, written from the inner block position on; returns their number.
  std::int32_t Decimate(std::int32_t offset, std::int32_t count);
};

class ug_oversampler_out : public ug_oversampler_io {
 public:
  ug_base* Create() override { return new ug_oversampler_out; }
  // Every queued event is taken first, whatever its time: values, MIDI and states go out.
  void Process(std::int32_t offset, std::int32_t count) override;
  // Process function going up: `count` inner samples into the outer pins' buffers.
  void Decimate(std::int32_t offset, std::int32_t count);
  // Going down, after the inner run: its inner samples, from `innerOffset` in the inner block,
  // become `count` outer samples from `offset` on.
  void Interpolate(std::int32_t offset, std::int32_t count, std::int32_t innerOffset);

 private:
  void TakeEvent(TimedEvent* event);
};

}  // namespace quillon
