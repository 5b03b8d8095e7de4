#pragma once
// The second-order all-pass's arithmetic: pole radius R = exp(-pi e c) and angle 2 pi e (e the
// frequency over the sample rate, at most 0.5; c the width from the resonance), taken from two
// shared tables or, for negative pitches, computed directly; and the step of
// H(z) = (a2 - a1 z^-1 + z^-2) / (1 - a1 z^-1 + a2 z^-2).

#include <cstdint>

namespace quillon {

struct AllPassCoefficients {
  float a1;  // 2 R cos(2 pi e)
  float a2;  // R^2
};

// "ug_filter_allpass A": exp(-2 pi u); "ug_filter_allpass B": 2 cos(2 pi u); u = i / 512.
void FillAllPassTableA(float* entries, float sampleRate);
void FillAllPassTableB(float* entries, float sampleRate);
// c = 1.5 r + 0.5 limited to 0.5 ... 4 (a NaN gives 0.5).
float AllPassWidth(float r);
AllPassCoefficients AllPassCoefficientsFor(const float* tableA, const float* tableB, float h,
                                           float r, std::int16_t scale, float sampleRate);

inline float AllPassStep(float& z1, float& z2, float x, float a1, float a2) {
  const float t = a1 * z1;
  const float w = x + t - a2 * z2;
  const float y = a2 * w + z2 - t;
  z2 = z1;
  z1 = w;
  return y;
}

}  // namespace quillon
