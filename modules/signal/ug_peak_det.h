#pragma once
// "Peak Follower": a one-pole follower of the input's magnitude, with an attack time constant
// while the magnitude is above the current level and a decay time constant otherwise. "Attack"
// and "Decay" give the time constants in milliseconds per volt (8 V: 8 ms), never below 10 us.
// The level is kept in double precision. With a constant input the level settles, the module
// writes the input's magnitude for one block and sleeps; the output is announced streaming on
// every input change and static when it sleeps.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cmath>
#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

// e^(-100 / (fs x max(v, 0.001))): time constant v / 100 seconds.
inline double PeakFollowerCoefficient(float v, float sampleRate) {
  const long double t = static_cast<long double>(sampleRate) * (v > 0.001f ? v : 0.001f);
  return static_cast<double>(std::exp(-100.0L / t));
}

class ug_peak_det : public ug_base {
 public:
  ug_base* Create() override { return new ug_peak_det; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;

  // Process functions.
  void ProcessStreamingInput(std::int32_t offset, std::int32_t count);
  void ProcessStreamingRates(std::int32_t offset, std::int32_t count);
  void ProcessStaticInput(std::int32_t offset, std::int32_t count);
  void ProcessSettled(std::int32_t offset, std::int32_t count);

 private:
  // One follower step towards magnitude `a` with the coefficient of its direction.
  float Step(double a, double attack, double decay) {
    const long double c = a > level_ ? attack : decay;
    level_ = static_cast<double>(a + (level_ - a) * c);
    return static_cast<float>(level_);
  }

  double level_ = 0.0;
  float* in_ = nullptr;
  float* attack_ = nullptr;
  float* decay_ = nullptr;
  float* out_ = nullptr;
  double attackCoefficient_ = 0.0;
  double decayCoefficient_ = 0.0;
};

}  // namespace quillon
