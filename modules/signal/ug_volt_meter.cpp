/*
 * A measuring process function folds each block into a running value, while a timed call that
 * schedules itself again compares that value with the last one sent and reports a difference. Both
 * work on the same value, so the report rate does not change how the input is smoothed. Open
 * starts the first timed call; once the chain has stopped, OnPlugStateChange starts it again.
 */
#include "modules/signal/ug_volt_meter.h"

#include <algorithm>
#include <cmath>

namespace quillon {
namespace {
namespace volt_meter {

// Plug positions in the order in which ListInterface declares the pins; moving a pin there means
// changing these too.
constexpr std::int32_t kSignalIn = 0, kMode = 1, kReport = 5;
constexpr std::int16_t kModeDc = 0, kModeAcRms = 1;
constexpr std::int16_t kRegular = 2;
constexpr float kDcKeep = 0.95f;
constexpr std::int32_t kRmsWindow = 1000;
constexpr PinFlags kReportPin =
    PinFlag::parameter | PinFlag::isPrivate | PinFlag::ignorePatchChange;

// The sum of x (or of x squared), four samples per step as the meter always summed it.
template <bool kSquares>
float SumOf(const float* x, std::int32_t n) {
  float lane[4] = {};
  std::int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) lane[k] += kSquares ? x[i + k] * x[i + k] : x[i + k];
  // The order of float additions decides the rounding, so a plain running sum could differ in the
  // last digits. For n = 10, two steps fill the lanes with 8 samples and the loop below adds the
  // last 2.
  float total = (lane[0] + lane[1]) + (lane[2] + lane[3]);
  for (; i < n; ++i) total += kSquares ? x[i] * x[i] : x[i];
  return total;
}

}  // namespace volt_meter
}  // namespace

QUILLON_REGISTER_MODULE(ug_volt_meter, u"Volt Meter", 500, 32828,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

float VoltMeterDcStep(float value, const float* x, std::int32_t n) {
  const float mean = volt_meter::SumOf<false>(x, n) / static_cast<float>(n);
  // Each call closes a twentieth of the gap to the block's mean, whatever n is: from 0 with a mean
  // of 1 the value becomes 0.05, then 0.0975.
  return (value - mean) * volt_meter::kDcKeep + mean;
}

float VoltMeterRmsStep(float value, const float* x, std::int32_t n) {
  const float squares = volt_meter::SumOf<true>(x, n);
  if (n >= volt_meter::kRmsWindow) return squares / static_cast<float>(n);
  // The block replaces n of 1000 equal shares. A constant input of 0.5 with n = 100 and value 0.25
  // gives (900 x 0.25 + 25) x 0.001 = 0.25, so a settled value stays put.
  return (static_cast<float>(volt_meter::kRmsWindow - n) * value + squares) * 0.001f;
}

ug_volt_meter::ug_volt_meter() { AddFlags(DspFlag::noVoiceMutes | DspFlag::polyStop); }

void ug_volt_meter::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_).Default(u"0").Linear().Notes(u"Input signal");
  pins.EnumIn(u"Mode", &mode_)
      .Default(u"0")
      .List(u"DC,AC RMS")
      .Flags(PinFlag::minimised)
      .Notes(u"Choose between DC Average Voltage, or AC RMS Voltage Readout");
  pins.EnumIn(u"Update Rate", &updateRate_)
      .Default(u"2")
      .List(u"Regular=2, Fast=5")
      .Flags(PinFlag::minimised)
      .Notes(u"Chooses how often the display is updated");
  pins.MidiIn(u"MIDI In").Default(u"0").Private();
  pins.MidiOut(u"MIDI Out").Private();
  pins.FloatOut(u"patchValue", &output_).Default(u"0").Flags(volt_meter::kReportPin);
  pins.FloatOut(u"patchValue").Flags(volt_meter::kReportPin | PinFlag::gui);
}

std::int32_t ug_volt_meter::Open() {
  ug_base::Open();
  SelectMeasure();
  // A new module's value is 0, so -1 makes the first tick find a difference and report even
  // without a signal.
  lastReading_ = -1.0f;
  AddTimedCall<&ug_volt_meter::Tick>(0);
  timerRunning_ = true;
  return 0;
}

void ug_volt_meter::SelectMeasure() {
  // Modes outside the list keep the measurement chosen before (DC from the start).
  if (mode_ == volt_meter::kModeDc)
    measure_ = static_cast<ProcessFunction>(&ug_volt_meter::MeasureDc);
  if (mode_ == volt_meter::kModeAcRms)
    measure_ = static_cast<ProcessFunction>(&ug_volt_meter::MeasureAcRms);
  SetProcessFunction(measure_);
}

std::int32_t ug_volt_meter::Interval() const {
  // A rate outside the list (0, negative) would give no interval or a negative one.
  const std::int32_t rate = updateRate_ > 0 ? updateRate_ : volt_meter::kRegular;
  // At 44100 Hz, rate 2 gives 22050 samples and rate 5 gives 8820. The minimum of 1 keeps the next
  // tick later than the current clock.
  return std::max(static_cast<std::int32_t>(SampleRate()) / rate, 1);
}

void ug_volt_meter::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  Wake();
  if (plug->index == volt_meter::kMode) {
    SelectMeasure();
    // Lifts a mode change past the static test below, so a meter whose timer has stopped measures
    // and reports in the new mode.
    state = std::max(state, static_cast<std::int32_t>(kStateOneOff));
  }
  if (state == kStateStatic) return;
  SetProcessFunction(measure_);
  // The flag keeps a single chain of ticks: each tick schedules its successor, so a second start
  // would double the reports for good.
  if (!timerRunning_) {
    AddTimedCall<&ug_volt_meter::Tick>(Clock() + Interval());
    timerRunning_ = true;
  }
  inputStatic_ = false;
}

void ug_volt_meter::Tick() {
  bool reported = false;
  if (value_ != lastReading_) {
    // NaN differs even from itself, so the test above alone would send it at every tick. The first
    // NaN passes because the last reading was finite; at the next tick neither is, and the value
    // is reset instead.
    if (std::isfinite(value_) || std::isfinite(lastReading_)) {
      lastReading_ = value_;
      output_ = value_ * 10.0f;
      SendPinValue(Clock(), Plug(volt_meter::kReport));
      reported = true;
    } else {
      value_ = 0.0f;
    }
  }
  if (inputStatic_ && !reported) {
    timerRunning_ = false;
    SetProcessFunction(&ug_base::SleepProcess);
  } else {
    SetProcessFunction(measure_);
    AddTimedCall<&ug_volt_meter::Tick>(Clock() + Interval());
  }
  // Set after the sleep decision above, so the meter runs for at least one more interval once the
  // input stops streaming.
  if (Plug(volt_meter::kSignalIn)->streamState != kStateStreaming) inputStatic_ = true;
}

void ug_volt_meter::MeasureDc(std::int32_t offset, std::int32_t count) {
  if (count > 0) value_ = VoltMeterDcStep(value_, in_ + offset, count);
}

void ug_volt_meter::MeasureAcRms(std::int32_t offset, std::int32_t count) {
  if (count > 0) value_ = VoltMeterRmsStep(value_, in_ + offset, count);
}

}  // namespace quillon
