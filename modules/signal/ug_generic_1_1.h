#pragma once
// Base of the modules that turn one audio input into one audio output sample by sample, without
// state of their own: pin 0 "Signal in", pin 1 "Signal Out". The output takes the input's stream
// state at the same sample; a streaming input runs the member's loop every block, a static one
// runs it for one more block length (so the whole output block holds the settled value) and then
// sleeps until an event wakes the module.
//
// A member supplies ProcessBlock and Create; ug_sample_map does both for a plain per-sample
// function.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_generic_1_1 : public ug_base {
 public:
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Reads `count` input samples from `offset`, writes as many output samples there.
  virtual void ProcessBlock(std::int32_t offset, std::int32_t count) = 0;

  // Process functions.
  void CallProcessBlock(std::int32_t offset, std::int32_t count);
  void ProcessCountdown(std::int32_t offset, std::int32_t count);

 protected:
  float* in_ = nullptr;
  float* out_ = nullptr;
};

// A member whose output sample is Map(input sample).
template <class Module, float (*Map)(float)>
class ug_sample_map : public ug_generic_1_1 {
 public:
  ug_base* Create() override { return new Module; }
  void ProcessBlock(std::int32_t offset, std::int32_t count) override {
    const float* in = in_ + offset;
    float* out = out_ + offset;
    for (std::int32_t i = 0; i < count; ++i) out[i] = Map(in[i]);
  }
};

}  // namespace quillon
