#pragma once
// The parametric equaliser's arithmetic: the peaking-EQ biquad of the audio EQ cookbook (centre
// F from the pitch, bandwidth 10 r octaves, gain 100 g dB), normalised by a0, run in direct
// form I.

#include <cstdint>

namespace quillon {

struct BiquadCoefficients {
  float b0, b1, b2, a1, a2;  // divided by a0
};

struct BiquadHistory {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Coefficients for pitch h, resonance r and boost g (volts / 10). Kept inside the range where
// the filter is stable and every coefficient finite: the centre between 0.00001 fs and
// 0.49 fs, the bandwidth not negative, the gain within +-100 dB.
BiquadCoefficients PeakingEqFor(float h, float r, float g, std::int16_t scale, float sampleRate);

inline float BiquadStep(BiquadHistory& s, const BiquadCoefficients& c, float x) {
  const float y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
  s.x2 = s.x1;
  s.x1 = x;
  s.y2 = s.y1;
  s.y1 = y;
  return y;
}

}  // namespace quillon
