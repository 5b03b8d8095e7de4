#pragma once
// "Floor" and "Ceil": quantise a signal to whole volts, sample by sample. The input in volts gets
// a tolerance of 6e-7 V (so 0.2 x 10, which lands just below 2, counts as 2 V); "Floor" is the
// largest whole volt not above that and "Ceil" always one volt more, so a whole voltage goes up by
// 1 V ("Ceil" of 2 V is 3 V), as projects made with these modules expect.

#include <cmath>

#include "modules/signal/ug_generic_1_1.h"

namespace quillon {

// Whole volts not above the input plus the tolerance. (Truncating and taking one off every
// negative value would also lower an input that the tolerance makes a whole negative voltage.)
inline float WholeVoltsNotAbove(float x) { return std::floor(x * 10.0f + 6.0e-7f); }

inline float FloorVolts(float x) { return WholeVoltsNotAbove(x) * 0.1f; }
inline float CeilVolts(float x) { return (WholeVoltsNotAbove(x) + 1.0f) * 0.1f; }

class ug_math_floor : public ug_sample_map<ug_math_floor, FloorVolts> {};
class ug_math_ceil : public ug_sample_map<ug_math_ceil, CeilVolts> {};

}  // namespace quillon
