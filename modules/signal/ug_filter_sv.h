#pragma once
// "SV Filter" (ug_filter_sv): a two-pole state-variable filter with four outputs at once:
// low-pass, high-pass, band-pass and band-reject. "Pitch" sets the cutoff, "Resonance" the
// damping and, through a shared table, the largest cutoff that stays stable. When neither band
// output is wired, a cheaper loop computes only the low-pass or only the high-pass (chosen at
// Open). A check once per second resets a non-finite state and, with a static input, lets the
// filter settle, hold its outputs for one block and sleep.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>
#include <utility>

#include "engine/module/ModuleClass.h"
#include "modules/signal/FilterShared.h"

namespace quillon {

class ug_filter_sv : public ug_base {
 public:
  ug_base* Create() override { return new ug_filter_sv; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessFull(std::int32_t offset, std::int32_t count);
  void ProcessFullFixed(std::int32_t offset, std::int32_t count);
  void ProcessLowPass(std::int32_t offset, std::int32_t count);
  void ProcessLowPassModulated(std::int32_t offset, std::int32_t count);
  void ProcessHighPass(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

  // Timed calls.
  void InitStateFromInput();
  void CheckState();

 private:
  bool Streams(std::int32_t pin) const;
  float CutoffFromPitch(float pitch) const;
  void ChooseProcessFunction();
  // One step per sample over the call: `coefficients(i)` gives f and q of sample i as a pair,
  // `write(i, b, c, hp)` writes the outputs the loop serves. A non-finite state is reset after.
  template <class Coefficients, class Write>
  void Run(std::int32_t offset, std::int32_t count, Coefficients coefficients, Write write);
  auto Fixed() const {
    return [f = f_, q = q_](std::int32_t) { return std::pair{f, q}; };
  }
  auto AllOutputs() {
    return [this](std::int32_t i, float b, float c, float hp) {
      lowPass_[i] = b;
      highPass_[i] = hp;
      bandPass_[i] = c;
      bandReject_[i] = hp + b;
    };
  }
  auto LowPassOnly() {
    return [this](std::int32_t i, float b, float, float) { lowPass_[i] = b; };
  }

  // The fixed-input coefficients from the pins' present values.
  void UpdateFixedCoefficients();

  float b_ = 0.0f, c_ = 0.0f;
  float f_ = 0.0f, q_ = 0.0f, limit_ = 0.0f;  // set at Open, before any processing
  std::int16_t freqScale_ = kVoltPerOctave;
  bool lowPassOnly_ = false;
  bool highPassOnly_ = false;
  FilterTable cutoffTable_, limitTable_;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* resonance_ = nullptr;
  float* lowPass_ = nullptr;
  float* highPass_ = nullptr;
  float* bandPass_ = nullptr;
  float* bandReject_ = nullptr;
  bool settled_ = true;
};

}  // namespace quillon
