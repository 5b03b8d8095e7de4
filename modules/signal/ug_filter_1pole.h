#pragma once
// "1 Pole LP" (ug_filter_1pole) and "1 Pole HP" (ug_filter_1pole_hp): one real pole whose cutoff
// follows "Pitch" (1 V per octave or 1 V per kHz). The low-pass outputs the pole's state y, the
// high-pass the input minus y. A process function per combination of streaming inputs; with both
// inputs static the filter runs until y has reached the input, holds the output for one block and
// sleeps. A guard once per second resets a non-finite state while the filter is awake.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "modules/signal/FilterShared.h"

namespace quillon {

class ug_filter_1pole : public ug_base {
 public:
  ug_filter_1pole() = default;

  ug_base* Create() override { return new ug_filter_1pole; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;

  // Process functions.
  void ProcessLpModulated(std::int32_t offset, std::int32_t count);
  void ProcessHpModulated(std::int32_t offset, std::int32_t count);
  void ProcessLp(std::int32_t offset, std::int32_t count);
  void ProcessHp(std::int32_t offset, std::int32_t count);
  void ProcessLpSettling(std::int32_t offset, std::int32_t count);
  void ProcessHpSettling(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

  // Timed calls.
  void InitStateFromInput();
  void GuardState();

 protected:
  explicit ug_filter_1pole(bool lowPass) : lowPass_(lowPass) {}

 private:
  void SetCoefficient(float pitch);
  void Settle(float x0, bool settled);

  float y_ = 0.0f;
  float a_ = 0.0f;
  FilterTable table_;
  float* signal_ = nullptr;
  float* pitch_ = nullptr;
  float* output_ = nullptr;
  std::int16_t freqScale_ = kVoltPerOctave;
  bool settled_ = true;
  bool lowPass_ = true;
};

class ug_filter_1pole_hp : public ug_filter_1pole {
 public:
  ug_filter_1pole_hp() : ug_filter_1pole(false) {}
  ug_base* Create() override { return new ug_filter_1pole_hp; }
};

}  // namespace quillon
