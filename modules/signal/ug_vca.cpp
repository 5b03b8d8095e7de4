/*
 * Multiplies a signal by a gain derived from the volume through one of four response curves. A
 * constant volume is turned into gain_ once, by formula in CurveGain; a streaming one is looked up
 * sample by sample in the table that curveData_ points to, or used directly for the linear curve.
 * Open prepares the tables, and OnPlugStateChange then keeps the gain, the table and the process
 * function in step with the plugs.
 */
#include "modules/signal/ug_vca.h"

#include <algorithm>
#include <cmath>

#include "engine/container/ug_adder2.h"

namespace quillon {
namespace {

using CurveFill = float (*)(std::int32_t i);

// Entry i stands for volume i x 0.0025. The factor k scales the exponential to run from 0 at
// volume 0 to 1 at volume 1: entry 200 (0.5) is about 0.182. Entry 0 is set outright, so rounding
// cannot leave a residue there.
float ExpCurveEntry(std::int32_t i) {
  if (i == 0) return 0.0f;
  const float k = static_cast<float>(1.0L / (1.0L - std::exp(-3.0L)));
  const long double x = i * static_cast<long double>(0.0025f);
  return static_cast<float>(1.0L - k * (1.0L - std::exp(3.0L * (x - 1.0L))));
}

float DbCurveEntry(std::int32_t i) {
  return i == 0 ? 0.0f : ug_vca::DbCurveValue(static_cast<float>(i) * 0.0025f);
}

// The exponent d climbs 0.125 an entry and reaches 0 at entry 400. Below -40 the slope is tripled:
// entry 40 gives -45, which becomes -55 and a gain of 10^-5.5. CurveGain has the same curve with d
// already divided by 10, so the two must change together.
float DbCurveOldEntry(std::int32_t i) {
  if (i == 0) return 0.0f;
  float d = static_cast<float>(i) * 50.0f * 0.0025f - 50.0f;
  if (d < -40.0f) d = (d + 40.0f) * 3.0f - 40.0f;
  return std::pow(10.0f, d * 0.1f);
}

// The curve `name`, the same at every rate; SetValue keeps denormals out of it.
const float* OpenCurve(ug_base& module, SharedTable& table, const char16_t* name, CurveFill entry) {
  table.Open(module, {name, kAnyRate, ug_vca::kCurveEntries}, [entry](LookupTable& t) {
    for (std::int32_t i = 0; i < ug_vca::kCurveEntries; ++i) t.SetValue(i, entry(i));
  });
  return table.Data();
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_vca, u"VCA", 413, 303, ModuleFlag::onStructure);

ug_vca::ug_vca() { AddFlags(DspFlag::adder); }

void ug_vca::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal", &signal_)
      .Default(u"0")
      .Linear()
      .Notes(
          u"The 2 inputs are Multiplied (Ring Modulated). Then 'normalised' eg 5V multiplied by "
          u"2 V = 1V, (5 * 2 ) / 10 ");
  pins.AudioIn(u"Volume", &volume_).Default(u"8").Flags(PinFlag::audioInputMark);
  pins.AudioOut(u"Output", &output_).Default(u"0");
  pins.EnumIn(u"Response Curve", &curve_)
      .Default(u"1")
      .List(u"Exponential=1,Linear,Decibel,Decibel (old)=0")
      .Notes(u"In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db (silence)");
}

const float* ug_vca::OpenDbCurve(ug_base& module, SharedTable& table) {
  return OpenCurve(module, table, u"db Curve", DbCurveEntry);
}

std::int32_t ug_vca::Open() {
  expTable_ = OpenCurve(*this, exp_, u"UVCA Trunc Exp Curve", ExpCurveEntry);
  dbTable_ = OpenDbCurve(*this, db_);
  dbOldTable_ = OpenCurve(*this, dbOld_, u"db Curve - old", DbCurveOldEntry);
  // Gives ProcessCurve a valid table before any response curve event arrives.
  curveData_ = expTable_;
  return ug_base::Open();
}

// One polyphonic input is not enough: both signal and volume must carry the flag.
bool ug_vca::HasPolyphonicInput() {
  return (Plug(kSignal)->flags & PlugFlag::polyphonic) &&
         (Plug(kVolume)->flags & PlugFlag::polyphonic);
}

// Gives 1 at x = 1. Below 0.1 a quarter sine fades it to 0, joining smoothly because the sine is 1
// at 0.1; at 0.05 the factor is about 0.707 and the result about 0.01.
float ug_vca::DbCurveValue(float x) {
  float v = std::pow(10.0f, (x - 1.0f) * 3.8888888f * 0.5f);
  if (x < 0.1f) v *= std::sin(x * 1.5707964f * 10.0f);
  return v;
}

float ug_vca::CurveGain(float x) const {
  if (!(x > 0.0f)) return 0.0f;  // NaN too
  // Matches the end of the tables: entry 1200 stands for 3.0, where ProcessCurve also stops
  // rising. The linear curve has no upper limit in either path.
  if (curve_ != kLinear) x = std::min(x, 3.0f);
  float gain;
  switch (curve_) {
    case kLinear:
      gain = x;
      break;
    case kDecibel:
      gain = DbCurveValue(x);
      break;
    case kDecibelOld: {
      float m = (x - 1.0f) * 5.0f;
      if (m < -4.0f) m = (m + 4.0f) * 3.0f - 4.0f;
      gain = std::pow(10.0f, m);
      break;
    }
    default:  // Exponential, and values the list does not offer
      gain = static_cast<float>(1.0 - (1.0 - std::exp(3.0 * (x - 1.0))) / (1.0 - std::exp(-3.0)));
  }
  // Brings the gain down to 0 at zero volume, where the old decibel formula alone would stop at
  // 10^-7. At x = 0.0005 the factor is 0.5.
  if (x < 0.001f) gain *= x * 1000.0f;
  return gain;
}

void ug_vca::OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) {
  const UPlug* signal = Plug(kSignal);
  const UPlug* volume = Plug(kVolume);
  if (plug->index == kResponseCurve) {
    // Linear leaves curveData_ alone, since ProcessLinear reads no table.
    if (curve_ == kDecibelOld)
      curveData_ = dbOldTable_;
    else if (curve_ == kDecibel)
      curveData_ = dbTable_;
    else if (curve_ != kLinear)
      curveData_ = expTable_;
    gain_ = CurveGain(volume->GetValue());
  }
  if (plug->index == kVolume && state < kStateStreaming) gain_ = CurveGain(volume->GetValue());

  std::int32_t out = std::max(signal->streamState, volume->streamState);
  // A constant zero on either input silences the output even if the other streams, so the static
  // path suffices. With a zero signal gain_ may be out of date, but the product is still 0.
  if (signal->streamState != kStateStreaming && signal->GetValue() == 0.0f) out = kStateOneOff;
  if (volume->streamState != kStateStreaming && !(volume->GetValue() > 0.0f)) out = kStateOneOff;

  if (out < kStateStreaming) {
    SetProcessFunction(&ug_vca::ProcessStatic);
    ResetStaticCountdown();
  } else if (volume->streamState != kStateStreaming) {
    // The output streams and the volume does not, so here it is the signal that streams.
    SetProcessFunction(&ug_vca::ProcessStaticVolume);
  } else if (curve_ == kLinear) {
    SetProcessFunction(&ug_vca::ProcessLinear);
  } else {
    SetProcessFunction(&ug_vca::ProcessCurve);
  }
  Plug(kOutput)->TransmitState(time, out);
}

void ug_vca::ProcessStatic(std::int32_t offset, std::int32_t count) {
  std::fill(output_ + offset, output_ + offset + count, signal_[offset] * gain_);
  if (CountDownStatic(count)) SetProcessFunction(&ug_base::SleepProcess);
}

void ug_vca::ProcessStaticVolume(std::int32_t offset, std::int32_t count) {
  const float gain = gain_;
  for (std::int32_t k = offset; k < offset + count; ++k) output_[k] = signal_[k] * gain;
}

void ug_vca::ProcessLinear(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float v = volume_[k];
    output_[k] = signal_[k] * (v > 0.0f ? v : 0.0f);
  }
}

void ug_vca::ProcessCurve(std::int32_t offset, std::int32_t count) {
  const float* e = curveData_;
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float p = volume_[k] * 400.0f;
    float gain;
    if (!(p >= 0.0f)) {
      gain = e[0];  // negative and NaN volumes
    } else if (p >= 1200.0f) {
      // Holding the last entry also bounds the lookup below: i is at most 1199, so e[i + 1] stays
      // within entry 1200.
      gain = e[1200];
    } else {
      const auto i = static_cast<std::int32_t>(p);
      // Interpolates between neighbours: volume 0.50125 gives p = 200.5, halfway between entries
      // 200 and 201.
      gain = e[i] + (e[i + 1] - e[i]) * (p - static_cast<float>(i));
    }
    output_[k] = signal_[k] * gain;
  }
}

}  // namespace quillon
