#pragma once
// "Parametric EQ" (ug_filter_eq_parametric): one peaking band, the cookbook biquad in direct
// form I. "Pitch" centres it, "Resonance" sets its width (1 octave per volt), "Boost/Cut" its gain
// (10 dB per volt). Coefficients per sample while "Pitch" streams, else at each pin change. A
// check once per second resets a non-finite history and, with a static input, lets the filter
// settle, hold the input value for one block and sleep.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "modules/signal/FilterShared.h"
#include "modules/signal/PeakingEq.h"

namespace quillon {

class ug_filter_eq_parametric : public ug_base {
 public:
  ug_base* Create() override { return new ug_filter_eq_parametric; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessModulated(std::int32_t offset, std::int32_t count);
  void ProcessFixed(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

  // Timed call.
  void CheckState();

 private:
  void SetCoefficients(float pitch, float resonance, float boost);

  std::int16_t mode_ = 0;
  std::int16_t freqScale_ = kVoltPerOctave;
  BiquadCoefficients coefficients_{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  BiquadHistory history_;
  float settledValue_ = 0.0f;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* boost_ = nullptr;
  float* output_ = nullptr;
  bool settled_ = true;
};

}  // namespace quillon
