#pragma once
// "Comparator": "Output" is "Hi Out Val" while "Input A" is strictly greater than "Input B",
// else "Lo Out Val" (equal inputs and a NaN on either give the low value). The two values are
// float pins in volts. With neither compared input streaming the output is computed once per
// change and the module sleeps a block length later.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_comparator : public ug_base {
 public:
  ug_base* Create() override { return new ug_comparator; }
  void ListInterface(PinList& pins) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process functions.
  void ProcessStreaming(std::int32_t offset, std::int32_t count);
  void ProcessAStatic(std::int32_t offset, std::int32_t count);
  void ProcessBStatic(std::int32_t offset, std::int32_t count);
  void ProcessStatic(std::int32_t offset, std::int32_t count);

 private:
  float* inA_ = nullptr;
  float* inB_ = nullptr;
  float* out_ = nullptr;
  float high_ = 0.0f;  // volts
  float low_ = 0.0f;   // volts
};

}  // namespace quillon
