#pragma once
// Logic levels of the control modules: an input goes high above 3.33 V and low below 1.67 V and
// keeps its level in between (and for a NaN); an output is 5 V high and 0 V low. Values in signal
// units (volts / 10).

namespace quillon {

inline constexpr float kLogicInputHigh = 0.33333334f;
inline constexpr float kLogicInputLow = 0.16666667f;
inline constexpr float kLogicHigh = 0.5f;
inline constexpr float kLogicLow = 0.0f;

// The level after sample `x`.
inline bool SchmittLevel(bool level, float x) {
  return level ? !(x < kLogicInputLow) : x > kLogicInputHigh;
}

// Updates `level` from `x`; true when it rose.
inline bool SchmittRises(bool& level, float x) {
  const bool was = level;
  level = SchmittLevel(level, x);
  return level && !was;
}

}  // namespace quillon
