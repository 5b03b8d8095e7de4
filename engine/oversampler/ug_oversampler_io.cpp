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
constexpr std::int32_t kMaxIirOrder = 10;
constexpr float kInterpolatorTolerance = 1e-6f;
constexpr float kDecimatorTolerance = 6e-8f;

// Within the tolerance of `value` (relative for values beyond 1).
bool Near(float sample, float value, float tolerance) {
  return std::fabs(sample - value) < tolerance * std::fmax(1.0f, std::fabs(value));
}

// The float cascade's own gain at DC, so that a static input settles on its exact value.
std::vector<BiquadCoefficients> WithFloatUnityGain(std::vector<BiquadCoefficients> stages) {
  if (stages.empty()) return stages;
  double dc = 1.0;
  for (const BiquadCoefficients& q : stages) {
    const auto f = [](double v) { return static_cast<double>(static_cast<float>(v)); };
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

void ug_oversampler_io::Configure(ug_oversampler* owner, std::int32_t factor, std::int32_t filter) {
  owner_ = owner;
  factor_ = std::max(factor, 1);
  filter_ = std::max(filter, 1);
  fir_ = filter_ > kMaxIirOrder;
  // Taps a multiple of 4 and of the factor, so that every phase block is whole.
  taps_ = fir_ ? filter_ & ~3 : 0;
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

ug_oversampler_io::PinFilter* ug_oversampler_io::AudioFilter(std::int32_t pin) {
  UPlug* plug = Plug(pin);
  if (!plug || plug->datatype != kDtAudio) return nullptr;
  return &filters_[static_cast<std::size_t>(pin)];
}

std::int32_t ug_oversampler_io::Open() {
  PrepareFilters();
  phase_ = 0;
  outerPos_ = 0;
  // A source that never announces a state is static: its pin settles after the filter's start.
  for (PinFilter& f : filters_) f.settle = kStopped;
  return ug_base::Open();
}

void ug_oversampler_io::PrepareFilters() {
  if (!fir_) {
    const EllipticDesign design =
        DesignEllipticLowPass(filter_, 1.0, kCutoff / factor_, kRippleDb, kStopEdge / factor_);
    const std::vector<BiquadCoefficients> stages = WithFloatUnityGain(design.stages);
    for (PinFilter& f : filters_) f.iir.SetCoefficients(stages);
    return;
  }
  const std::int32_t taps = taps_, factor = factor_;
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

void ug_oversampler_io::InterpolatePin(PinFilter& f, const float* in, float* out,
                                       std::int32_t count) {
  const float gain = static_cast<float>(factor_);
  std::int32_t phase = phase_;
  if (!fir_) {
    for (std::int32_t i = 0; i < count; ++i) {
      float x = 0.0f;
      if (phase == 0) {
        x = gain * *in++;
        phase = factor_;
      }
      --phase;
      out[i] = f.iir.Process(x);
    }
    return;
  }
  const std::int32_t perPhase = taps_ / factor_;
  const float* table = polyphaseTable_.Data();
  for (std::int32_t i = 0; i < count; ++i) {
    if (phase == 0) {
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
  for (std::int32_t i = 0; i < count; ++i) {
    float y = 0.0f;
    if (fir_)
      f.fir.Push(in[i]);
    else
      y = f.iir.Process(in[i]);
    if (phase == 0) {
      *out++ = fir_ ? f.fir.Dot(table, taps_) : y;
      phase = factor_;
    }
    --phase;
  }
}

void ug_oversampler_io::StartSettling(PinFilter& f) const {
  if (f.settle == kStopped) f.settle = AudioMaster()->BlockSize();
}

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
  if (PinFilter* f = AudioFilter(pin))
    f->settle = type == UET_EVENT_STREAMING_START ? kStreaming : kStopped;
}

// ---- In module ----

std::int32_t ug_oversampler_in::Open() {
  ug_oversampler_io::Open();
  SetProcessFunction(&ug_oversampler_in::Interpolate);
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
      if (pin) pin->TransmitState(e->time, kStateStreaming);
      break;
    default:
      ug_base::HandleEvent(e);
      break;
  }
}

void ug_oversampler_in::Interpolate(std::int32_t offset, std::int32_t count) {
  const std::int32_t used = LowerRateSamples(count);
  for (std::size_t i = 0; i < filters_.size(); ++i) {
    PinFilter& f = filters_[i];
    UPlug* pin = Plug(static_cast<std::int32_t>(i));
    if (f.settle == 0 || pin->datatype != kDtAudio) continue;
    const float* in = f.partner->GetSamplePtr();
    float* out = pin->GetSamplePtr();
    if (!in || !out) continue;
    in += outerPos_;
    out += offset;
    InterpolatePin(f, in, out, count);
    if (f.settle > 0) {
      if (SettleInterpolated(f, out, count, in[0]))
        pin->TransmitState(Clock() + count, kStateOneOff);
    } else {
      StartSettling(f);
    }
  }
  outerPos_ += used;
  AdvancePhase(count);
}

// ---- Out module ----

void ug_oversampler_out::Process(std::int32_t offset, std::int32_t count) {
  while (TimedEvent* e = EarliestEvent()) {
    UnlinkEvent(e);
    TakeEvent(e);
    EventPool::Release(e);
  }
  ug_base::Process(offset, count);
}

void ug_oversampler_out::TakeEvent(TimedEvent* e) {
  if (e->type == kEventOpen) {
    SetProcessFunction(&ug_oversampler_out::Decimate);
    return;
  }
  if (e->type < UET_EVENT_SETPIN || e->type > UET_EVENT_MIDI) return;
  if (e->parm1 < 0 || static_cast<std::size_t>(e->parm1) >= filters_.size()) return;
  UPlug* outer = filters_[static_cast<std::size_t>(e->parm1)].partner;
  if (e->type == UET_EVENT_STREAMING_START || e->type == UET_EVENT_STREAMING_STOP) {
    OnSourceState(e->parm1, e->type);
    // The filter still rings after a stop: the outer pin streams until it has settled.
    TimedEvent start = *e;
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
    if (f.settle == 0 || pin->datatype != kDtAudio) continue;
    const float* in = pin->GetSamplePtr();
    float* out = f.partner->GetSamplePtr();
    if (!in || !out) continue;
    in += offset;
    out += outerPos_;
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
