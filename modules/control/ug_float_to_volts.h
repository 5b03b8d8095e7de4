#pragma once
// "FloatToVolts": float values in volts, arriving as pin events on "Float In", become the audio
// output "Volts Out". Each value is the output's target from its event's sample: a step ("None"),
// a 4-sample ramp ("Fast (4 samp)") or a ramp of a 32nd of a second ("Smooth (30ms)"); values at
// time 0 always step. The module streams only while it ramps and sleeps once settled.
//
// A type of the DSP record form (DspFactory.h): its pins are this class's list.
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "engine/module/SmoothedOutput.h"

namespace quillon {

class ug_float_to_volts : public ug_base {
 public:
  ug_float_to_volts();

  ug_base* Create() override { return new ug_float_to_volts; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Resume() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process function.
  void ProcessOutput(std::int32_t offset, std::int32_t count);

 private:
  float value_ = 0.0f;  // volts
  SmoothedOutput output_;
  std::int16_t smoothing_ = 2;
};

}  // namespace quillon
