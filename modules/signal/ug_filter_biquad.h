#pragma once
// "Moog Filter" (ug_filter_biquad): a resonant four-pole ladder low-pass with a cubic soft limit
// on its last stage. Cutoff from "Pitch" (1 V per octave or 1 V per kHz), feedback from
// "Resonance"; coefficients per sample only while one of them streams. "Mode" and "Boost/Cut"
// are declared, private, and never read. A check, first 50 samples after a wake, resets a
// non-finite state, flushes a decayed state and puts the filter to sleep once a whole output
// block is constant.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "modules/signal/FilterShared.h"
#include "modules/signal/LadderFilter.h"

namespace quillon {

class ug_filter_biquad : public ug_base {
 public:
  ug_base* Create() override { return new ug_filter_biquad; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessModulated(std::int32_t offset, std::int32_t count);
  void ProcessFixed(std::int32_t offset, std::int32_t count);

  // Timed call.
  void CheckState();

 private:
  void SetCoefficients(float pitch, float resonance);
  void CheckAgainAfterBlocks(std::int64_t blocks);

  std::int16_t freqScale_ = kVoltPerOctave;
  float r_ = 0.0f;
  LadderCoefficients coefficients_{};
  LadderState state_;
  FilterTable scaleTable_, kpTable_;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* output_ = nullptr;
  bool idle_ = true;
};

}  // namespace quillon
