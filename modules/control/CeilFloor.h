#pragma once
// "Floor" and "Ceil": quantise a signal to whole volts, sample by sample. The input in volts gets
// a tolerance of 6e-7 V (so 0.2 x 10, which lands just below 2, counts as 2 V) and is truncated;
// "Floor" is the largest whole volt not above it and "Ceil" always one volt more, so a whole
// voltage goes up by 1 V ("Ceil" of 2 V is 3 V), as projects made with these modules expect.

#include <cmath>

#include "modules/signal/ug_generic_1_1.h"

namespace quillon {

inline float FloorVolts(float x) {
  const float v = x * 10.0f + 6.0e-7f;
  const float t = std::trunc(v);
  return (v >= 0.0f ? t : t - 1.0f) * 0.1f;
}

inline float CeilVolts(float x) {
  const float v = x * 10.0f + 6.0e-7f;
  const float t = std::trunc(v);
  return (v >= 0.0f ? t + 1.0f : t) * 0.1f;
}

class ug_math_floor : public ug_sample_map<ug_math_floor, FloorVolts> {};
class ug_math_ceil : public ug_sample_map<ug_math_ceil, CeilVolts> {};

}  // namespace quillon
