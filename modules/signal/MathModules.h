#pragma once
// The two-input math modules, in signal units (volts / 10):
// - "Multiply": the product of the voltages (2 V and 3 V give 6 V), a x b x 10;
// - "Divide": the quotient of the voltages (6 V and 3 V give 2 V), (a x 0.1) / b. A quotient that
//   is not finite (a division by 0 V) is made finite: infinity becomes the largest float of its
//   sign and 0 / 0 gives 0, so nothing downstream receives NaN or infinity;
// - "Subtract": a - b;
// - "Level Adj" and "Ring Modulator": the product in signal units, a x b (5 V and 2 V give 1 V);
// - "Quantiser": the input moved to the nearest multiple of the step (halfway values go up), the
//   step taken as at least 1e-9; a streaming input with a static step of 0 V or less passes
//   through unchanged.
// The products take the zero-input shortcut (a static 0 gives a static 0).

#include <cmath>
#include <cstdint>
#include <limits>

#include "modules/signal/ug_math_base.h"

namespace quillon {

// Exact in double (two 24-bit factors and 10), so rounding once gives the same float whichever
// input is static.
inline float MultiplyVolts(float a, float b) {
  return static_cast<float>(static_cast<double>(a) * static_cast<double>(b) * 10.0);
}
inline float DivideVolts(float a, float b) {
  const float y = (a * 0.1f) / b;
  if (std::isnan(y)) return 0.0f;
  if (std::isinf(y)) return std::copysign(std::numeric_limits<float>::max(), y);
  return y;
}
inline float SubtractVolts(float a, float b) { return a - b; }
inline float MultiplySignals(float a, float b) { return a * b; }
inline float QuantiseToStep(float x, float step) {
  const float s = step > 1e-9f ? step : 1e-9f;
  const float q = (x + s * 0.5f) / s;
  // Beyond float range the input is on the grid as far as a float can tell.
  if (std::isinf(q)) return x;
  return std::floor(q) * s;
}

class ug_math_mult : public ug_math_op<ug_math_mult, MultiplyVolts, true> {
 public:
  void ListInterface(PinList& pins) override;
};

class ug_math_div : public ug_math_op<ug_math_div, DivideVolts> {
 public:
  void ListInterface(PinList& pins) override;
};

class ug_math_sub : public ug_math_op<ug_math_sub, SubtractVolts> {
 public:
  void ListInterface(PinList& pins) override;
};

class ug_multiplier : public ug_math_op<ug_multiplier, MultiplySignals, true> {
 public:
  void ListInterface(PinList& pins) override;
};

class ug_quantiser : public ug_math_op<ug_quantiser, QuantiseToStep> {
 public:
  void ListInterface(PinList& pins) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process function.
  void PassThrough(std::int32_t offset, std::int32_t count);
};

}  // namespace quillon
