#pragma once
// "Comparator": "Output" is "Hi Out Val" while "Input A" is strictly greater than "Input B",
// else "Lo Out Val" (equal inputs and a NaN on either give the low value). The two values are
// float pins in volts. A member of the two-input family (ug_math_base.h) without the zero
// shortcut: with neither compared input streaming the output is computed once per change and the
// module sleeps a block length later; a new output value over static inputs is announced as a
// one-off.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "modules/signal/ug_math_base.h"

namespace quillon {

class ug_comparator : public ug_math_kernel<ug_comparator> {
 public:
  void ListInterface(PinList& pins) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  // Any non-linear input carrying voices makes the module's upstream per voice (the base rule).
  bool HasPolyphonicInput() override { return ug_base::HasPolyphonicInput(); }

  // The comparison for the current output values (signal units).
  auto Kernel() const {
    return
        [high = high_ * 0.1f, low = low_ * 0.1f](float a, float b) { return a > b ? high : low; };
  }

 private:
  float high_ = 0.0f;  // volts
  float low_ = 0.0f;   // volts
};

}  // namespace quillon
