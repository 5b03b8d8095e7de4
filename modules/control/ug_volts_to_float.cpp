/*
 * Follows the level of a signal and reports it at a slow, regular rate. SetResponse picks the
 * smoothing coefficients and the process function, which for most responses keeps its result in
 * envelope_; the timed Update converts the level, sends it if it changed and re-arms itself.
 * updateScheduled_ keeps a single chain of updates going, and idle_ lets that chain end once the
 * input is static and the level has settled. An input that streams again restarts both measurement
 * and chain.
 */
#include "modules/control/ug_volts_to_float.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon {
namespace {

constexpr std::int32_t kVoltsIn = 0, kResponse = 1, kUpdateRate = 2, kFloatOut = 3;
enum Response : std::int16_t {
  kVu = 0,
  kPpm = 1,
  kPeak = 2,
  kHeadRoom = 3,
  kDcFast = 4,
  kDcAverage = 5,
  kRms = 6,
  kClip = 7,
};
constexpr float kSilenceDb = -160.0f;
constexpr float kChangeThreshold = 1e-8f;
constexpr float kRunaway = 1000000.0f;

// One-pole coefficient for a time constant in seconds.
float Smoother(float sampleRate, float seconds) { return std::exp(-1.0f / (sampleRate * seconds)); }

}  // namespace

QUILLON_REGISTER_RECORD_MODULE(ug_volts_to_float, u"VoltsToFloat", 142, 144,
                               ModuleFlag::onStructure);
QUILLON_REGISTER_RECORD_MODULE(ug_volts_to_float2, u"VoltsToFloat2", 156, 299,
                               ModuleFlag::onStructure);

ug_volts_to_float::ug_volts_to_float() { AddFlags(DspFlag::noVoiceMutes | DspFlag::polyStop); }

ug_volts_to_float2::ug_volts_to_float2() { ClearFlags(DspFlag::polyStop); }

void ug_volts_to_float::ListInterface(PinList& pins) {
  pins.AudioIn(u"Volts In", &in_).List(u"None,Fast (4 samp),Smooth (30ms)").Linear();
  pins.EnumIn(u"Response", &response_)
      .Default(u"4")
      .List(
          u"dB VU,dB PPM,dB Peak,dB HeadRoom, Volts DC (Fast), Volts DC Average, Volts RMS, Clip "
          u"Detect");
  pins.EnumIn(u"Update Rate", &updateRate_)
      .Default(u"10")
      .List(u"1 Hz=1,5 Hz=5,10 Hz=10,20 Hz=20,40 Hz=40");
  pins.FloatOut(u"Float Out", &output_);
}

std::int32_t ug_volts_to_float::Open() {
  ug_base::Open();
  SetResponse();
  // The first update is due at once; it re-arms itself a period later, so the period must be set
  // before it runs, whatever order the pin values arrive in.
  SetUpdatePeriod();
  // Far from any ordinary level, so the first Update sees a change and sends.
  previous_ = -1000.0f;
  AddTimedCall<&ug_volts_to_float::Update>(0);
  updateScheduled_ = true;
  meanSquareCoefficient_ = std::exp(-2.0f * std::numbers::pi_v<float> * 100.0f / SampleRate());
  return 0;
}

// A coefficient of 0 reaches the new level at once, one near 1 slowly: 30 ms at 44100 Hz gives
// exp(-1 / 1323) = 0.99924. envelope_ and meanSquare_ carry over from the previous response.
void ug_volts_to_float::SetResponse() {
  const float sr = SampleRate();
  switch (response_) {
    case kVu:
    case kRms:
      attack_ = release_ = Smoother(sr, 0.1f);
      measure_ = static_cast<ProcessFunction>(&ug_volts_to_float::MeasureRms);
      break;
    case kPpm:
      attack_ = Smoother(sr, 0.017f);
      release_ = Smoother(sr, 0.65f);
      measure_ = static_cast<ProcessFunction>(&ug_volts_to_float::MeasureRms);
      break;
    case kPeak:
    case kHeadRoom:
      attack_ = 0.0f;
      release_ = Smoother(sr, 0.03f);
      measure_ = static_cast<ProcessFunction>(&ug_volts_to_float::MeasurePeak);
      break;
    case kDcFast:
      attack_ = 0.0f;
      release_ = Smoother(sr, 0.03f);
      // Nothing is measured here, because Update reads the pin's value directly for this response.
      measure_ = &ug_base::EmptyProcess;
      break;
    case kDcAverage:
      attack_ = release_ = Smoother(sr, 0.1f);
      measure_ = static_cast<ProcessFunction>(&ug_volts_to_float::MeasureAverage);
      break;
    case kClip:
    default:  // out of the list: the clip coefficients and, below, the VU measurement
      attack_ = 0.0f;
      release_ = Smoother(sr, 0.03f);
      measure_ = static_cast<ProcessFunction>(response_ == kClip ? &ug_volts_to_float::MeasureClip
                                                                 : &ug_volts_to_float::MeasureRms);
      break;
  }
  SetProcessFunction(measure_);
}

void ug_volts_to_float::SetUpdatePeriod() {
  // The 0.03 keeps a rate of 0 from dividing by zero. At 44100 Hz, a rate of 10 gives 44100 /
  // 10.03, cut to 4396 samples.
  const float period = SampleRate() / (static_cast<float>(updateRate_) + 0.03f);
  // A rate outside the list can give a period below one sample or a negative one, and the update
  // would re-arm itself at its own sample for ever.
  constexpr float kLongest = 2147483520.0f;  // the largest float below 2^31
  updatePeriod_ = static_cast<std::int32_t>(std::clamp(period, 1.0f, kLongest));
}

void ug_volts_to_float::ScheduleUpdate(std::int64_t time) {
  AddTimedCall<&ug_volts_to_float::Update>(time + updatePeriod_);
  updateScheduled_ = true;
}

void ug_volts_to_float::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  Wake();
  switch (plug->index) {
    case kResponse:
      SetResponse();
      break;
    case kUpdateRate:
      SetUpdatePeriod();
      break;
    case kVoltsIn:
      if (state == kStateStatic) break;
      // Update may have put SleepProcess in place, so the measurement is restored. A new update is
      // armed only when none is pending, or two chains would run side by side.
      SetProcessFunction(measure_);
      if (!updateScheduled_) ScheduleUpdate(Clock());
      idle_ = false;
      break;
    default:
      break;
  }
}

void ug_volts_to_float::Update() {
  // The negated tests also catch NaN, which would otherwise stay in the recursive filters for
  // ever.
  if (!(envelope_ < kRunaway)) envelope_ = 0.0f;
  if (!(meanSquare_ < kRunaway)) meanSquare_ = 0.0f;
  const float v = response_ == kDcFast ? Plug(kVoltsIn)->GetValue() : envelope_;
  if (!(std::fabs(previous_ - v) < kChangeThreshold)) {
    idle_ = false;
    previous_ = v;
    if (response_ >= kVu && response_ <= kHeadRoom) {
      // The logarithm itself reaches -160 dB at 1e-8, so the floor joins it without a step. An RMS
      // of 0.707, that of a full-scale sine, is -3.01 dB, and the 3 dB added for VU and PPM bring
      // it to about 0. Silence therefore reads -157 in those two and +160 as head room.
      output_ = v < 1e-8f ? kSilenceDb : 20.0f * std::log10(v);
      if (response_ == kVu || response_ == kPpm) output_ += 3.0f;
      if (response_ == kHeadRoom) output_ = -output_;
    } else {
      output_ = v * 10.0f;
    }
    SendPinValue(Clock(), Plug(kFloatOut));
  }
  // The clip mark is cleared once reported, so the next update covers only the samples since this
  // one.
  if (response_ == kClip) envelope_ = 0.0f;
  // idle_ comes from an earlier update and is tested before it is set below. A static input thus
  // gets at least one more update, and since a changed level clears idle_, sleep waits until the
  // envelope has settled.
  if (idle_) {
    updateScheduled_ = false;
    SetProcessFunction(&ug_base::SleepProcess);
  } else {
    SetProcessFunction(measure_);
    ScheduleUpdate(Clock());
  }
  if (Plug(kVoltsIn)->streamState != kStateStreaming) idle_ = true;
}

void ug_volts_to_float::MeasureRms(std::int32_t offset, std::int32_t count) {
  const float* in = in_ + offset;
  const float a = attack_, r = release_, k = meanSquareCoefficient_;
  float e = envelope_, m = meanSquare_;
  for (std::int32_t i = 0; i < count; ++i) {
    const float squared = in[i] * in[i];
    m = (m - squared) * k + squared;
    const float s = std::sqrt(m);
    // A negative d means the level is rising and takes the attack coefficient; otherwise the
    // release applies.
    const float d = e - s;
    e = s + d * (d < 0.0f ? a : r);
  }
  envelope_ = e;
  meanSquare_ = m;
}

void ug_volts_to_float::MeasurePeak(std::int32_t offset, std::int32_t count) {
  const float* in = in_ + offset;
  const float a = attack_, r = release_;
  float e = envelope_;
  for (std::int32_t i = 0; i < count; ++i) {
    const float x = std::fabs(in[i]);
    const float d = e - x;
    // With an attack of 0, an envelope of 0.2 meeting a sample of 0.8 jumps to 0.8; a zero sample
    // after it leaves 0.8 * r.
    e = x + d * (d < 0.0f ? a : r);
  }
  envelope_ = e;
}

void ug_volts_to_float::MeasureAverage(std::int32_t offset, std::int32_t count) {
  const float* in = in_ + offset;
  const float r = release_;
  float e = envelope_;
  // The input keeps its sign, so a negative voltage averages to a negative level. Attack and
  // release are equal for this response, so one coefficient serves both directions.
  for (std::int32_t i = 0; i < count; ++i) e = (e - in[i]) * r + in[i];
  envelope_ = e;
}

void ug_volts_to_float::MeasureClip(std::int32_t offset, std::int32_t count) {
  const float* in = in_ + offset;
  // Only ever sets the mark, so a single clipped sample lasts until Update reports it; exactly
  // full scale already counts.
  for (std::int32_t i = 0; i < count; ++i)
    if (in[i] >= 1.0f || in[i] <= -1.0f) envelope_ = 1.0f;
}

}  // namespace quillon
