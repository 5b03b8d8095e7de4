/*
 * Resamples the structure's audio at its boundary, pin by pin, with an elliptic IIR or a
 * windowed-sinc FIR, and passes values, MIDI and stream states across. Configure fixes the filter
 * kind, Open prepares the coefficients, and a run then filters the unsettled audio pins between
 * their own and their partner's buffer before it advances the shared phase. A pin's settle field
 * decides whether it is processed: once its source has stopped and a whole block has come out
 * constant, the pin is reported static and skipped until the next stream state arrives.
 */
#include "engine/oversampler/ug_oversampler_io.h"

#include <cmath>
#include <string>

#include "engine/master/IQnAudioMaster.h"
#include "engine/oversampler/SincFir.h"
#include "engine/oversampler/ug_oversampler.h"

namespace quillon {
namespace {

// The stop band starts at the lower rate's Nyquist frequency, the pass band ends at 0.46 of it.
constexpr double kCutoff = 0.46;
constexpr double kStopEdge = 0.5;
constexpr double kRippleDb = 1.0;
// Filter settings up to this are the order of the elliptic filter, larger ones the number of FIR
// taps.
constexpr std::int32_t kMaxIirOrder = 10;
constexpr float kInterpolatorTolerance = 1e-6f;
constexpr float kDecimatorTolerance = 6e-8f;

// Within the tolerance of `value` (relative for values beyond 1).
bool Near(float sample, float value, float tolerance) {
  // A NaN or infinity on either side compares false, so such a pin goes on streaming instead of
  // settling.
  return std::fabs(sample - value) < tolerance * std::fmax(1.0f, std::fabs(value));
}

// The float cascade's own gain at DC, so that a static input settles on its exact value.
std::vector<BiquadCoefficients> WithFloatUnityGain(std::vector<BiquadCoefficients> stages) {
  if (stages.empty()) return stages;
  double dc = 1.0;
  for (const BiquadCoefficients& q : stages) {
    const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
    // A stage's gain at DC is (b0 + b1 + b2) / (1 + a1 + a2), taken here from coefficients rounded
    // to float. The stage gains multiply, so dividing the first stage by the product corrects the
    // whole cascade.
    dc *= (f(q.b0) + f(q.b1) + f(q.b2)) / (1.0 + f(q.a1) + f(q.a2));
  }
  stages.front().b0 /= dc;
  stages.front().b1 /= dc;
  stages.front().b2 /= dc;
  return stages;
}

std::u16string TableName(const char* format, std::int32_t taps, std::int32_t factor) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<int>(taps), static_cast<int>(factor));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

}  // namespace

// Polyphony and voices do not spread through the boundary modules.
ug_oversampler_io::ug_oversampler_io() { AddFlags(DspFlag::polyStop); }

void ug_oversampler_io::Configure(ug_oversampler* owner, std::int32_t factor, std::int32_t filter,
                                  bool up) {
  owner_ = owner;
  up_ = up;
  factor_ = std::max(factor, 1);
  filter_ = std::max(filter, 1);
  fir_ = filter_ > kMaxIirOrder;
  // Taps a multiple of 4 and of the factor, so that every phase block is whole.
  taps_ = fir_ ? filter_ & ~3 : 0;
  // With 100 taps and factor 32, 100 mod 32 = 4, so 28 are added and the 128 taps give 4 per
  // phase.
  if (fir_ && taps_ % factor_ != 0) taps_ += factor_ - taps_ % factor_;
}

std::u16string ug_oversampler_io::PlainTableName(std::int32_t taps, std::int32_t factor) {
  return TableName("Oversampler-SINC %d taps x%d", taps, factor);
}

std::u16string ug_oversampler_io::PolyphaseTableName(std::int32_t taps, std::int32_t factor) {
  return TableName("Oversampler-SINC-PP %d taps x%d", taps, factor);
}

UPlug* ug_oversampler_io::AddBoundaryPin(UPlug* outer) {
  auto made = std::make_unique<UPlug>(this, *outer);
  made->direction = outer->IsOutput() ? kDirIn : kDirOut;
  made->id = -1;
  UPlug* pin = AddPlug(std::move(made));
  pin->AllocateBuffer();
  filters_.emplace_back();
  filters_.back().partner = outer;
  return pin;
}

UPlug* ug_oversampler_io::PairBoundaryPin(std::int32_t index, UPlug* outer) {
  UPlug* pin = Plug(index);
  if (!pin) return nullptr;
  filters_.resize(Plugs().size());
  filters_[static_cast<std::size_t>(index)].partner = outer;
  return pin;
}

ug_oversampler_io::PinFilter* ug_oversampler_io::AudioFilter(std::int32_t pin) {
  UPlug* plug = Plug(pin);
  if (!plug || plug->datatype != kDtAudio || static_cast<std::size_t>(pin) >= filters_.size())
    return nullptr;
  return &filters_[static_cast<std::size_t>(pin)];
}

std::int32_t ug_oversampler_io::Open() {
  PrepareFilters();
  phase_ = 0;
  outerPos_ = 0;
  block_ = std::max(AudioMaster()->BlockSize(), 1);
  if (!up_) scratch_.assign(static_cast<std::size_t>(block_), 0.0f);
  // A source that never announces a state is static: its pin settles after the filter's start.
  for (PinFilter& f : filters_) {
    f.settle = kStopped;
    f.held = false;
  }
  return ug_base::Open();
}

void ug_oversampler_io::PrepareFilters() {
  if (!fir_) {
    // Frequencies are relative to the higher rate: factor 4 gives a pass band edge of 0.115 and a
    // stop band edge of 0.125.
    const EllipticDesign design =
        DesignEllipticLowPass(filter_, 1.0, kCutoff / factor_, kRippleDb, kStopEdge / factor_);
    const std::vector<BiquadCoefficients> stages = WithFloatUnityGain(design.stages);
    for (PinFilter& f : filters_) f.iir.SetCoefficients(stages);
    return;
  }
  const std::int32_t taps = taps_, factor = factor_;
  // The cutoff is relative to the sample rate, so the tables hold for any rate and depend on taps
  // and factor alone, which is why both are in the name.
  plainTable_.Open(*this, {PlainTableName(taps, factor), kAnyRate, taps}, [=](LookupTable& t) {
    std::vector<float> h(static_cast<std::size_t>(taps));
    DesignSincFir(0.5 / factor, taps, h.data());
    for (std::int32_t i = 0; i < taps; ++i) t.SetValue(i, h[static_cast<std::size_t>(i)]);
  });
  polyphaseTable_.Open(*this, {PolyphaseTableName(taps, factor), kAnyRate, taps},
                       [=](LookupTable& t) {
                         std::vector<float> h(static_cast<std::size_t>(taps));
                         DesignSincFirPolyphase(factor, taps, h.data());
                         for (std::int32_t i = 0; i < taps; ++i)
                           t.SetValue(i, h[static_cast<std::size_t>(i)]);
                       });
  for (PinFilter& f : filters_) f.fir.Reset(taps + 4);
}

// Keeps the IIR working on the difference from a static input, so that it is fed zeros and its
// output comes to rest on exactly the held value. Shifting the state along with the value lets
// filtering go on without a jump; the FIR has no feedback and needs none of this.
void ug_oversampler_io::HoldFilter(PinFilter& f, float value) const {
  if (fir_) return;
  const bool hold = f.settle != kStreaming && std::isfinite(value);
  // Streaming, or a changed or non-finite value, ends the hold. The opposite shift puts the state
  // back first, so going from 0.5 to 0.7 shifts by -0.5 and then by 0.7.
  if (f.held && (!hold || f.heldValue != value)) {
    f.iir.ShiftSteadyState(-double{f.heldValue});
    f.held = false;
  }
  if (hold && !f.held) {
    f.iir.ShiftSteadyState(value);
    f.held = true;
    f.heldValue = value;
  }
}

void ug_oversampler_io::InterpolatePin(PinFilter& f, const float* in, float* out,
                                       std::int32_t count) {
  // Zero-stuffing leaves one real sample in N, which lowers the level to 1/N; the gain makes up
  // for it.
  const float gain = static_cast<float>(factor_);
  // A local copy: phase_ has to stay put until every pin of the run has started from it.
  std::int32_t phase = phase_;
  if (!fir_) {
    const float held = f.held ? f.heldValue : 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
      float x = 0.0f;
      if (phase == 0) {
        x = gain * (*in++ - held);
        phase = factor_;
      }
      --phase;
      out[i] = f.iir.Process(x) + held;
    }
    return;
  }
  if (!up_) {
    // Zero-stuffed through the plain table at the higher rate.
    const float* table = plainTable_.Data();
    for (std::int32_t i = 0; i < count; ++i) {
      float x = 0.0f;
      if (phase == 0) {
        x = gain * *in++;
        phase = factor_;
      }
      --phase;
      f.fir.Push(x);
      out[i] = f.fir.Dot(table, taps_);
    }
    return;
  }
  const std::int32_t perPhase = taps_ / factor_;
  const float* table = polyphaseTable_.Data();
  for (std::int32_t i = 0; i < count; ++i) {
    if (phase == 0) {
      // Only real samples enter the history and the table already contains the gain, so 64 taps at
      // factor 4 cost 16 products per output instead of 64.
      f.fir.Push(*in++);
      phase = factor_;
    }
    // The r-th inner sample after an outer sample takes the taps r, r + N, r + 2N...
    const std::int32_t r = factor_ - phase;
    --phase;
    out[i] = f.fir.Dot(table + r * perPhase, perPhase);
  }
}

void ug_oversampler_io::DecimatePin(PinFilter& f, const float* in, float* out, std::int32_t count) {
  std::int32_t phase = phase_;
  const float* table = plainTable_.Data();
  const float held = f.held ? f.heldValue : 0.0f;
  // The IIR needs every input for its feedback; the FIR only stores them and computes the sum
  // where an output is due. With N = 4 and phase 3, eight inputs give outputs at the fourth and
  // the eighth.
  for (std::int32_t i = 0; i < count; ++i) {
    float y = 0.0f;
    if (fir_)
      f.fir.Push(in[i]);
    else
      y = f.iir.Process(in[i] - held) + held;
    if (phase == 0) {
      *out++ = fir_ ? f.fir.Dot(table, taps_) : y;
      phase = factor_;
    }
    --phase;
  }
}

void ug_oversampler_io::StartSettling(PinFilter& f) const {
  // The run that first sees the stop is filtered but not counted; the countdown of one block
  // starts with the next.
  if (f.settle == kStopped) f.settle = AudioMaster()->BlockSize();
}

// A pin may be skipped only once its whole buffer holds the exact value, hence the countdown of
// one block of matching samples in a row. A miss restarts it and the rest of that run stays
// uncounted, so with blocks of 64 a run of 16 with a miss leaves 64 to go.
bool ug_oversampler_io::SettleInterpolated(PinFilter& f, float* out, std::int32_t count,
                                           float value) const {
  f.settle -= count;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!Near(out[i], value, kInterpolatorTolerance)) {
      f.settle = AudioMaster()->BlockSize();
      break;
    }
    out[i] = value;
  }
  if (f.settle >= 1) return false;
  f.settle = 0;
  return true;
}

// Counts sample by sample, so those after a miss count already: with blocks of 64 and 64 to go, a
// run of 16 that misses on its fifth sample ends at 64 - 11 = 53.
bool ug_oversampler_io::SettleProduced(PinFilter& f, float* out, std::int32_t count,
                                       float value) const {
  for (std::int32_t i = 0; i < count; ++i) {
    if (Near(out[i], value, kDecimatorTolerance)) {
      out[i] = value;
      --f.settle;
    } else {
      f.settle = AudioMaster()->BlockSize();
    }
  }
  if (f.settle >= 1) return false;
  f.settle = 0;
  return true;
}

void ug_oversampler_io::OnSourceState(std::int32_t pin, std::int32_t type) {
  // This also wakes a settled pin: once settle is no longer 0, the next run filters it again.
  if (PinFilter* f = AudioFilter(pin))
    f->settle = type == UET_EVENT_STREAMING_START ? kStreaming : kStopped;
}

// ---- In module ----

std::int32_t ug_oversampler_in::Open() {
  ug_oversampler_io::Open();
  if (up_)
    SetProcessFunction(&ug_oversampler_in::Interpolate);
  else
    SetProcessFunction(&ug_base::EmptyProcess);
  // The filters start from rest: every audio output moves until it has settled.
  for (const auto& plug : Plugs())
    if (plug->datatype == kDtAudio) plug->TransmitState(Clock(), kStateStreaming);
  return 0;
}

void ug_oversampler_in::HandleEvent(TimedEvent* e) {
  UPlug* pin = Plug(e->parm1);
  switch (e->type) {
    case UET_EVENT_SETPIN:
    case UET_EVENT_MIDI:
      if (pin) pin->SendData(e->time, e->parm2, e->PayloadBytes());
      break;
    case UET_EVENT_STREAMING_START:
    case UET_EVENT_STREAMING_STOP:
      OnSourceState(e->parm1, e->type);
      // Even a stop is passed on as streaming, because the filter output is still moving;
      // Interpolate or Decimate sends the one-off once it has settled.
      if (pin) pin->TransmitState(e->time, kStateStreaming);
      break;
    default:
      ug_base::HandleEvent(e);
      break;
  }
}

void ug_oversampler_in::Interpolate(std::int32_t offset, std::int32_t count) {
  // With N = 4 and phase 0, ten inner samples take 3 outer ones, at 0, 4 and 8, and leave the
  // phase at 2.
  const std::int32_t used = LowerRateSamples(count);
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    PinFilter& f = filters_[i];
    UPlug* pin = Plug(static_cast<std::int32_t>(i));
    if (f.settle == 0 || !f.partner || pin->datatype != kDtAudio) continue;
    const float* in = f.partner->GetSamplePtr();
    float* out = pin->GetSamplePtr();
    if (!in || !out) continue;
    in += outerPos_;
    out += offset;
    // A run that takes no outer sample still spreads the one before it (taken in this outer run).
    const float value = used > 0 ? in[0] : in[-1];
    HoldFilter(f, value);
    InterpolatePin(f, in, out, count);
    if (f.settle > 0) {
      if (SettleInterpolated(f, out, count, value))
        pin->TransmitState(Clock() + count, kStateOneOff);
    } else {
      StartSettling(f);
    }
  }
  outerPos_ += used;
  AdvancePhase(count);
}

std::int32_t ug_oversampler_in::Decimate(std::int32_t offset, std::int32_t count) {
  const std::int32_t made = LowerRateSamples(count);
  const std::int32_t position = AudioMaster()->BlockPosition();
  float* row = scratch_.data();
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    PinFilter& f = filters_[i];
    UPlug* pin = Plug(static_cast<std::int32_t>(i));
    if (f.settle == 0 || !f.partner || pin->datatype != kDtAudio || count < 1) continue;
    const float* in = f.partner->GetSamplePtr();
    float* out = pin->GetSamplePtr();
    if (!in || !out || !row) continue;
    in += offset;
    HoldFilter(f, in[0]);
    DecimatePin(f, in, row, count);
    if (f.settle > 0) {
      if (SettleProduced(f, row, made, in[0]))
        pin->TransmitState(AudioMaster()->SampleClock() + made, kStateOneOff);
    } else {
      StartSettling(f);
    }
    // The samples may pass the end of the inner block, so each one finds its own index instead of
    // being part of a straight copy.
    for (std::int32_t j = 0; j < made; ++j) out[InnerIndex(position + j)] = row[j];
  }
  AdvancePhase(count);
  return made;
}

// ---- Out module ----

void ug_oversampler_out::Process(std::int32_t offset, std::int32_t count) {
  // Takes every waiting event whatever its time, as each is sent on with its own. The open event
  // must be handled before the base call, because it picks the process function.
  while (TimedEvent* e = EarliestEvent()) {
    UnlinkEvent(e);
    TakeEvent(e);
    EventPool::Release(e);
  }
  ug_base::Process(offset, count);
}

void ug_oversampler_out::TakeEvent(TimedEvent* e) {
  if (e->type == kEventOpen) {
    if (up_)
      SetProcessFunction(&ug_oversampler_out::Decimate);
    else
      SetProcessFunction(&ug_base::EmptyProcess);
    return;
  }
  if (e->type < UET_EVENT_SETPIN || e->type > UET_EVENT_MIDI) return;
  if (e->parm1 < 0 || static_cast<std::size_t>(e->parm1) >= filters_.size()) return;
  UPlug* outer = filters_[static_cast<std::size_t>(e->parm1)].partner;
  if (e->type == UET_EVENT_STREAMING_START || e->type == UET_EVENT_STREAMING_STOP) {
    OnSourceState(e->parm1, e->type);
    // The filter still rings after a stop: the outer pin streams until it has settled.
    TimedEvent start = *e;
    // For audio pins only: a stop on another pin goes out as a one-off.
    if (AudioFilter(e->parm1)) start.type = UET_EVENT_STREAMING_START;
    owner_->ForwardEventOut(outer, start);
    return;
  }
  owner_->ForwardEventOut(outer, *e);
}

void ug_oversampler_out::Decimate(std::int32_t offset, std::int32_t count) {
  const std::int32_t produced = LowerRateSamples(count);
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    PinFilter& f = filters_[i];
    UPlug* pin = Plug(static_cast<std::int32_t>(i));
    if (f.settle == 0 || !f.partner || pin->datatype != kDtAudio) continue;
    const float* in = pin->GetSamplePtr();
    float* out = f.partner->GetSamplePtr();
    if (!in || !out) continue;
    in += offset;
    // Several inner runs can fall in one outer run; outerPos_ carries on where the last one
    // stopped writing.
    out += outerPos_;
    HoldFilter(f, in[0]);
    DecimatePin(f, in, out, count);
    if (f.settle > 0) {
      if (SettleProduced(f, out, produced, in[0]))
        owner_->TransmitStateOut(Clock() + count, f.partner, kStateOneOff);
    } else {
      StartSettling(f);
    }
  }
  outerPos_ += produced;
  AdvancePhase(count);
}

}  // namespace quillon

namespace quillon {

void ug_oversampler_out::Interpolate(std::int32_t offset, std::int32_t count,
                                     std::int32_t innerOffset) {
  const std::int32_t used = LowerRateSamples(count);
  float* row = scratch_.data();
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    PinFilter& f = filters_[i];
    UPlug* pin = Plug(static_cast<std::int32_t>(i));
    if (f.settle == 0 || !f.partner || pin->datatype != kDtAudio || count < 1) continue;
    const float* in = pin->GetSamplePtr();
    float* out = f.partner->GetSamplePtr();
    if (!in || !out || !row) continue;
    // Copied out in order first, because InterpolatePin reads its input straight on.
    for (std::int32_t j = 0; j < used; ++j) row[j] = in[InnerIndex(innerOffset + j)];
    // A run that takes no inner sample still spreads the one before it.
    const float value = used > 0 ? row[0] : in[InnerIndex(innerOffset + block_ - 1)];
    out += offset;
    HoldFilter(f, value);
    InterpolatePin(f, row, out, count);
    if (f.settle > 0) {
      // The inner clock is already past the run here, so no count is added to it, unlike in
      // Decimate.
      if (SettleProduced(f, out, count, value))
        owner_->TransmitStateOut(AudioMaster()->SampleClock(), f.partner, kStateOneOff);
    } else {
      StartSettling(f);
    }
  }
  AdvancePhase(count);
}

}  // namespace quillon
