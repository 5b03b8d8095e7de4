/*
 * Measures a signal block by block and publishes a display level at a fixed interval. One class
 * serves both displays: kind_ selects the measuring function and the timer routine, which share
 * peak_, the result gathered since the last update, and shown_, the level last sent. Open must run
 * first, as it sets measure_ and interval_ and starts the timer. Each timer call either schedules
 * the next one or ends the chain, and a change on the signal input starts it again.
 */
#include "modules/control/ug_led.h"

#include <algorithm>
#include <cmath>

namespace quillon {
namespace {

// Both pin lists must keep these positions: the peak meter has one pin fewer before its MIDI pair,
// and its Dummy pin brings patchValue to 5 as in the LED's list.
constexpr std::int32_t kSignalIn = 0, kLevelOut = 5;
constexpr float kLit = 100.0f;         // the LED's shown level when on
constexpr float kVolts = 10.0f;        // level = shown level x 10
constexpr float kLargestFall = -0.5f;  // per update
constexpr std::int32_t kUpdatesPerSecond = 6;
constexpr PinFlags kLevelPin = PinFlag::parameter | PinFlag::isPrivate | PinFlag::ignorePatchChange;
constexpr PinFlags kGuiLevelPin = kLevelPin | PinFlag::gui;

// The private MIDI pair both displays list.
void ListMidiPair(PinList& pins) {
  pins.MidiIn(u"MIDI In").Default(u"0").Private();
  pins.MidiOut(u"MIDI Out").Private();
}

// The pins both displays end with: the level, its panel twin and the title switch.
void ListLevelAndTitle(PinList& pins, float* level) {
  pins.FloatOut(u"patchValue", level).Default(u"0").Flags(kLevelPin);
  pins.FloatOut(u"patchValue").Flags(kGuiLevelPin);
  pins.BoolIn(u"Show Title On Panel").Default(u"1").Flags(PinFlag::gui | PinFlag::isPrivate);
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_led, u"LED Indicator", 449, 32829,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_peak_meter, u"Peak Meter", 460, 32829,
                        ModuleFlag::onPanel | ModuleFlag::onStructure);

float PeakMeterDisplay(float peak, bool linear) {
  const float v = peak * 2.0f;
  if (linear) return v;
  // The small floor keeps zero and negative peaks out of the logarithm. A peak of 0.5 gives v = 1
  // and a result of 1.0; 0.05 gives v = 0.1, so 50 and a result of 0.5.
  const float d = 50.0f * std::log10(std::max(v, 1e-12f)) + 100.0f;
  return std::max(d, -100.0f) * 0.01f;
}

ug_led::ug_led() : ug_led(Kind::led) {}

ug_led::ug_led(Kind kind) : kind_(kind) { AddFlags(DspFlag::noVoiceMutes | DspFlag::polyStop); }

void ug_led::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_).Default(u"0").Linear().Notes(u"Input signal");
  pins.AudioIn(u"Threshold", &threshold_)
      .Default(u"3.333")
      .Range(u"100, 0, 10, 0")
      .Linear()
      .Notes(u"Voltage where light switches on");
  pins.EnumIn(u"Appearance").Default(u"0").List(u"LED").Private().Notes(u"Not currently Used");
  ListMidiPair(pins);
  ListLevelAndTitle(pins, &level_);
}

void ug_peak_meter::ListInterface(PinList& pins) {
  pins.AudioIn(u"Signal in", &in_).Default(u"0").Linear().Notes(u"Input signal");
  pins.EnumIn(u"Response", &response_).Default(u"0").List(u"Decibel, Linear");
  ListMidiPair(pins);
  pins.BoolIn(u"Dummy").Default(u"0").Private();
  ListLevelAndTitle(pins, &level_);
}

std::int32_t ug_led::Open() {
  ug_base::Open();
  measure_ = kind_ == Kind::led ? static_cast<ProcessFunction>(&ug_led::ProcessThreshold)
                                : static_cast<ProcessFunction>(&ug_led::ProcessPeak);
  SetProcessFunction(measure_);
  shown_ = -1.0f;  // the first update always sends
  // At least one sample, so that each update is scheduled later than the one before.
  interval_ = std::max(static_cast<std::int32_t>(SampleRate()) / kUpdatesPerSecond, 1);
  ScheduleTimer(0);
  return 0;
}

void ug_led::ScheduleTimer(std::int64_t time) {
  AddTimedCall<&ug_led::OnTimer>(time);
  timerRunning_ = true;
}

void ug_led::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  Wake();
  if (plug->index != kSignalIn || state == kStateStatic) return;
  SetProcessFunction(measure_);
  // With the timer stopped, peak_ is left over from an earlier measurement, so it is cleared and a
  // full interval is measured. A running timer keeps its peak and its schedule.
  if (!timerRunning_) {
    peak_ = 0.0f;
    ScheduleTimer(Clock() + interval_);
  }
  inputStatic_ = false;
}

void ug_led::SendLevel(float shown) {
  shown_ = shown;
  level_ = shown * kVolts;
  SendPinValue(Clock(), Plug(kLevelOut));
}

void ug_led::ProcessThreshold(std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i) {
    if (in_[i] > threshold_[i]) {
      peak_ = kLit;
      // One hit decides the whole interval, so scanning stops here; LedTimer installs measure_
      // again.
      SetProcessFunction(&ug_base::EmptyProcess);  // lit until the timer
      if (shown_ != kLit) SendLevel(kLit);
      return;
    }
  }
}

void ug_led::ProcessPeak(std::int32_t offset, std::int32_t count) {
  float peak = peak_;
  // Starts from peak_, so the maximum spans all blocks of an interval. Without an absolute value,
  // negative samples do not raise it.
  for (std::int32_t i = offset; i < offset + count; ++i) peak = std::max(peak, in_[i]);
  peak_ = peak;
}

void ug_led::OnTimer() {
  if (kind_ == Kind::led) {
    LedTimer();
  } else {
    PeakMeterTimer();
  }
}

void ug_led::LedTimer() {
  if (shown_ != peak_) SendLevel(peak_);
  // Tested before it is set at the end, so an input first seen as no longer streaming gets one
  // more whole interval. The light then keeps its last state while the module sleeps.
  if (inputStatic_) {
    timerRunning_ = false;
    SetProcessFunction(&ug_base::SleepProcess);
  } else {
    SetProcessFunction(measure_);
    ScheduleTimer(Clock() + interval_);
    peak_ = 0.0f;
  }
  if (Plug(kSignalIn)->streamState != kStateStreaming) inputStatic_ = true;
}

void ug_led::PeakMeterTimer() {
  if (std::isnan(shown_)) shown_ = -1.0f;  // a NaN peak shown once must not freeze the display
  const float v = PeakMeterDisplay(peak_, response_ == 1);
  // Only falls are limited: from 1.0 to a new value of 0.2 the display goes to 0.5 first and
  // reaches 0.2 at the next update.
  const float delta = std::max(v - shown_, kLargestFall);
  if (delta != 0.0f) SendLevel(shown_ + delta);
  const float x = Plug(kSignalIn)->GetValue();
  if (peak_ == x && delta == 0.0f && Plug(kSignalIn)->streamState != kStateStreaming) {
    timerRunning_ = false;  // settled; the peak measurement goes on
    return;
  }
  ScheduleTimer(Clock() + interval_);
  // The next interval starts from the current sample, not from 0, so a constant negative input can
  // be shown and the settled test above can succeed.
  peak_ = x;
}

}  // namespace quillon
