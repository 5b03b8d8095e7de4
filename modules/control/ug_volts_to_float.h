#pragma once
// "VoltsToFloat" and "VoltsToFloat2": a level meter. "Volts In" is measured every sample (RMS,
// peak or average ballistics, or clip detection, by "Response"); a timed update at "Update Rate"
// converts the measurement (dB for responses 0-3, volts for 4-7) and sends it on "Float Out" when
// it changed by 1e-8 or more. With a static input the updates stop once two agree, and the module
// sleeps until an input event starts them again one period later.
//
// "VoltsToFloat" is a voice combiner: one instance measures the sum of the voices.
// "VoltsToFloat2" may run once per voice.
//
// Types of the DSP record form (DspFactory.h): their pins are this class's list.
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_volts_to_float : public ug_base {
 public:
  ug_volts_to_float();

  ug_base* Create() override { return new ug_volts_to_float; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Measuring process functions.
  void MeasureRms(std::int32_t offset, std::int32_t count);
  void MeasurePeak(std::int32_t offset, std::int32_t count);
  void MeasureAverage(std::int32_t offset, std::int32_t count);
  void MeasureClip(std::int32_t offset, std::int32_t count);

 private:
  void SetResponse();
  void SetUpdatePeriod();
  void ScheduleUpdate(std::int64_t time);
  // Timed call.
  void Update();

  float previous_ = -1000.0f;
  std::int16_t response_ = 4;
  float* in_ = nullptr;
  float output_ = 0.0f;
  bool idle_ = false;
  bool updateScheduled_ = false;
  ProcessFunction measure_ = &ug_base::EmptyProcess;
  std::int32_t updatePeriod_ = 1;
  float attack_ = 0.0f;
  float release_ = 0.0f;
  float envelope_ = 0.0f;
  std::int16_t updateRate_ = 10;  // hertz
  float meanSquare_ = 0.0f;
  float meanSquareCoefficient_ = 0.0f;
};

class ug_volts_to_float2 : public ug_volts_to_float {
 public:
  ug_volts_to_float2();
  ug_base* Create() override { return new ug_volts_to_float2; }
};

}  // namespace quillon
