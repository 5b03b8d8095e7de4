#pragma once
// "LED Indicator" and "Peak Meter": panel displays that measure "Signal in" and write a display
// level into their patch parameter through the "patchValue" output, about six times a second
// (every floor(sample rate) / 6 samples; 7350 at 44100 Hz).
//
// LED: lights (level 1000, the panel's "on") as soon as a sample of the input is strictly above
// the "Threshold" sample; each update sends a change and starts a new interval dark. One interval
// after the input went static the module sleeps.
// Peak meter: the signed peak of each interval, v = 2 x peak, shown in decibels
// (50 log10 v + 100, at least -100, x 0.01: -1 to +1 at 0.5 per decade) or linearly; the display
// rises at once and falls at most 0.5 per update; level = shown x 10. The updates stop when the
// display settled on a static input; the peak measurement runs while the module exists.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

// The peak meter's display value for a peak (volts / 10): decibel or linear response.
float PeakMeterDisplay(float peak, bool linear);

class ug_led : public ug_base {
 public:
  ug_led();
  ug_base* Create() override { return new ug_led; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Measuring process functions.
  void ProcessThreshold(std::int32_t offset, std::int32_t count);
  void ProcessPeak(std::int32_t offset, std::int32_t count);

 protected:
  enum class Kind : std::int16_t { led, peakMeter };
  explicit ug_led(Kind kind);

  std::int16_t response_ = 0;  // peak meter: 0 decibel, 1 linear
  float* in_ = nullptr;
  float level_ = 0.0f;  // the "patchValue" output: shown level x 10

 private:
  // The update timer (timed call) of the kind.
  void OnTimer();
  void LedTimer();
  void PeakMeterTimer();
  void ScheduleTimer(std::int64_t time);
  void SendLevel(float shown);

  float shown_ = 0.0f;
  Kind kind_;
  float* threshold_ = nullptr;
  bool inputStatic_ = false;
  bool timerRunning_ = false;
  float peak_ = 0.0f;
  ProcessFunction measure_ = &ug_base::EmptyProcess;
  std::int32_t interval_ = 1;
};

class ug_peak_meter : public ug_led {
 public:
  ug_peak_meter() : ug_led(Kind::peakMeter) {}
  ug_base* Create() override { return new ug_peak_meter; }
  void ListInterface(PinList& pins) override;
};

}  // namespace quillon
