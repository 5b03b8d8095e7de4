#pragma once
// Base of the clocked logic modules (counters, shift register): tracks the Schmitt levels of its
// audio inputs, runs the member's Evaluate at the exact sample where any input crosses (or at the
// event time of a static input's new value), and drives each output through a stepping
// SmoothedOutput, so every output change lands and is announced on that sample. Without a
// streaming input the module sleeps once its outputs have settled.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread, without allocation.

#include <cstdint>
#include <vector>

#include "engine/module/SmoothedOutput.h"
#include "engine/module/ug_base.h"

namespace quillon {

class ug_logic_complex : public ug_base {
 public:
  ug_logic_complex();

  // Counts the plugs, opens one output driver per output plug (all low).
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // The member's clocked logic at the module's clock: reads inputs with UPlug::GetValue, updates
  // its levels and sets changed outputs with SetOutput.
  virtual void Evaluate() = 0;

  // Process functions.
  void ProcessOutputs(std::int32_t offset, std::int32_t count);
  void ProcessScan(std::int32_t offset, std::int32_t count);

 protected:
  // Output `k` (in output-plug order) steps to 5 V or 0 V at the module's clock.
  void SetOutput(std::int32_t k, bool high);
  void SetOutputHigh(std::int32_t k) { SetOutput(k, true); }
  void SetOutputLow(std::int32_t k) { SetOutput(k, false); }
  // Output k follows bit k of `after` where it differs from bit k of `before`.
  void SetChangedBits(std::uint32_t before, std::uint32_t after);
  std::int32_t OutputCount() const { return static_cast<std::int32_t>(outputs_.size()); }
  // The current sample of input plug `index`.
  float Input(std::int32_t index) const { return Plug(index)->GetValue(); }

 private:
  std::vector<SmoothedOutput> outputs_;
  std::vector<UPlug*> inputs_;
  std::vector<const float*> inputSamples_;
  std::vector<std::uint8_t> levels_;  // the scan's own level per input
  bool streaming_ = false;
};

}  // namespace quillon
