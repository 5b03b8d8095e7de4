#pragma once
// The four-pole ladder's arithmetic: stage coefficients k and p and the resonance scale from the
// cutoff (shared tables over the 1 V per octave range, or the formula), and one step of four
// one-pole stages with the output fed back by r = scale x resonance and a cubic soft limit on the
// last stage, written as 0 when the cube term would flip its sign.

#include <cmath>
#include <cstdint>

namespace quillon {

struct LadderCoefficients {
  float k;
  float p;
  float scale;
};

struct LadderState {
  float y1 = 0, y2 = 0, y3 = 0, y4 = 0;
  float oldx = 0, oldy1 = 0, oldy2 = 0, oldy3 = 0;
};

// "Moog LP kp" and "Moog LP Scale": k and scale of each table entry's pitch, limited to 0.5 fs.
void FillLadderKpTable(float* entries, float sampleRate);
void FillLadderScaleTable(float* entries, float sampleRate);
// k = 3.6 e - 1.6 e^2 - 1, p = (k + 1) / 2, scale = exp((1 - p) 1.386249), e = 2 f / fs.
LadderCoefficients LadderCoefficientsForHz(float hz, float sampleRate);
// The tables for h >= 0 at 1 V per octave (h above 1 reads the last point), else the formula
// with f limited to 0 ... 0.495 fs.
LadderCoefficients LadderCoefficientsFor(const float* kpTable, const float* scaleTable, float h,
                                         std::int16_t freqScale, float sampleRate);

inline float LadderStep(LadderState& s, float x, float r, float p, float k) {
  const float g = x - r * s.y4;
  s.y1 = (g + s.oldx) * p - k * s.y1;
  s.y2 = (s.y1 + s.oldy1) * p - k * s.y2;
  s.y3 = (s.y2 + s.oldy2) * p - k * s.y3;
  const float y4 = (s.y3 + s.oldy3) * p - k * s.y4;
  const float limited = y4 - y4 * y4 * y4 * (1.0f / 6.0f);
  s.y4 = std::signbit(limited) == std::signbit(y4) ? limited : 0.0f;
  s.oldx = g;
  s.oldy1 = s.y1;
  s.oldy2 = s.y2;
  s.oldy3 = s.y3;
  return s.y4;
}

}  // namespace quillon
