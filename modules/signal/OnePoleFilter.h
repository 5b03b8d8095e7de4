#pragma once
// The one-pole filter's arithmetic: the coefficient a = exp(-2 pi f / fs) with f limited to
// 0 ... 0.495 fs, its shared table over the 1 V per octave pitch range, and the step
// y := (y - x) a + x (low-pass y, high-pass x - y). Plain functions for the module and its tests.

#include <cstdint>

namespace quillon {

// "1 pole l": entry i = exp(-2 pi f_i / fs), f_i the pitch of entry i limited to 0.495 fs.
void FillOnePoleTable(float* entries, float sampleRate);
// The coefficient for a frequency, clamped to 0 ... 0.495 fs so that 0 < a <= 1 (a NaN
// frequency is taken as the upper limit).
float OnePoleCoefficientForHz(float hz, float sampleRate);
// The coefficient for a pitch: the table for 0 <= h <= 1 at 1 V per octave, else the formula.
float OnePoleCoefficient(const float* table, float h, std::int16_t scale, float sampleRate);

inline float OnePoleStep(float& y, float x, float a) {
  y = (y - x) * a + x;
  return y;
}

}  // namespace quillon
