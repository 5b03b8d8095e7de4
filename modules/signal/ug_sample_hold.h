#pragma once
// "Sample and Hold": captures "Audio" at the first sample of each rising edge of "Hold" (the
// sample where it becomes greater than 0 V after being 0 V or below) and outputs the captured
// value until the next one. The hold starts as high, so a hold input that is high from the start
// (the unconnected 8 V) captures nothing and the output stays 0 V. The output's stream state
// follows the hold input's.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_sample_hold : public ug_base {
 public:
  ug_base* Create() override { return new ug_sample_hold; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void ListInterface(PinList& pins) override;

  // Process functions.
  void ProcessStreaming(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

 private:
  float* audio_ = nullptr;
  float* hold_ = nullptr;
  float* out_ = nullptr;
  bool holdHigh_ = true;
  float held_ = 0.0f;
};

}  // namespace quillon
