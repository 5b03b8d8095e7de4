#pragma once
// "Volt Meter": measures "Signal in" once per process call (per sub-block, not per sample) and
// reports the reading in volts through its "patchValue" parameter pin every
// trunc(sample rate) / "Update Rate" samples ("Regular" 2 per second, "Fast" 5).
//   DC:     value := (value - mean) x 0.95 + mean
//   AC RMS: value := ((1000 - n) x value + sum of squares) x 0.001, the smoothed mean square
//           itself (no square root: a constant 5 V reads 2.5); a call of 1000 samples or more
//           takes the call's mean square, so a long host block never weighs the old value
//           negatively.
// The first report, at the first tick, is 0 V. A NaN reading is reported once; then the value
// restarts from 0. The meter sleeps at the first tick after the input became static and the
// reading stopped changing; any input event wakes it.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

// One call's update of the two measurements (n > 0 samples from `x`).
float VoltMeterDcStep(float value, const float* x, std::int32_t n);
float VoltMeterRmsStep(float value, const float* x, std::int32_t n);

class ug_volt_meter : public ug_base {
 public:
  ug_volt_meter();
  ug_base* Create() override { return new ug_volt_meter; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Measuring process functions.
  void MeasureDc(std::int32_t offset, std::int32_t count);
  void MeasureAcRms(std::int32_t offset, std::int32_t count);

 private:
  void SelectMeasure();
  // Samples between reports for the "Update Rate" (a rate below 1 counts as 2).
  std::int32_t Interval() const;
  void Tick();

  float lastReading_ = 0.0f;
  std::int16_t mode_ = 0;
  std::int16_t updateRate_ = 0;
  bool inputStatic_ = false;
  bool timerRunning_ = false;
  float value_ = 0.0f;
  float output_ = 0.0f;  // volts, the first "patchValue"
  ProcessFunction measure_ = static_cast<ProcessFunction>(&ug_volt_meter::MeasureDc);
  float* in_ = nullptr;
};

}  // namespace quillon
