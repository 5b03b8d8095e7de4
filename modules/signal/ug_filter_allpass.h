#pragma once
// "All Pass" (ug_filter_allpass): a second-order all-pass, unity gain at every frequency with a
// phase turn centred on the frequency "Pitch" sets, "Resonance" setting its width. Coefficients
// per sample while "Pitch" or "Resonance" streams, else at each pin change. A check once per
// second resets a non-finite state and, with a static input, lets the filter settle, hold the
// input for one block and sleep.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "modules/signal/FilterShared.h"

namespace quillon {

class ug_filter_allpass : public ug_base {
 public:
  ug_base* Create() override { return new ug_filter_allpass; }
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
  void SetCoefficients(float pitch, float resonance);

  float z1_ = 0.0f, z2_ = 0.0f;
  float a1_ = 0.0f, a2_ = 0.0f;
  std::int16_t freqScale_ = kVoltPerOctave;
  FilterTable tableA_, tableB_;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* output_ = nullptr;
  bool settled_ = true;
};

}  // namespace quillon
