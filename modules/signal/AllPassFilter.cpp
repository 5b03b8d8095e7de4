/*
 * Fills the two all-pass tables and turns pitch and resonance into a1 and a2, limiting each table
 * position to the range InterpolateTable accepts.
 */
#include "modules/signal/AllPassFilter.h"

#include <cmath>

#include "modules/signal/FilterShared.h"

namespace quillon {

// The unused rate is there to fit FilterTable::Fill.
void FillAllPassTableA(float* entries, float) {
  for (std::int32_t i = 0; i < kFilterTableSize; ++i)
    entries[i] = std::exp(-kTwoPi * (static_cast<float>(i) / 512.0f));
}

void FillAllPassTableB(float* entries, float) {
  for (std::int32_t i = 0; i < kFilterTableSize; ++i)
    entries[i] = 2.0f * std::cos(kTwoPi * (static_cast<float>(i) / 512.0f));
}

float AllPassWidth(float r) {
  float c = 1.5f * r + 0.5f;
  // The negated tests also catch NaN, which fails each comparison.
  if (!(c > 0.5f)) c = 0.5f;
  if (!(c < 4.0f)) c = 4.0f;
  return c;
}

AllPassCoefficients AllPassCoefficientsFor(const float* tableA, const float* tableB, float h,
                                           float r, std::int16_t scale, float sampleRate) {
  const float c = AllPassWidth(r);
  float f = PitchToHz(h, scale);
  // A negative pitch in kHz scale would give a negative frequency.
  if (scale == kVoltPerKHz && !(f > 0.0f)) f = 0.0f;
  float e = f / sampleRate;
  if (!(e < 0.5f)) e = 0.5f;
  if (h < 0.0f)
    return {std::exp(-kPi * e * c) * 2.0f * std::cos(kTwoPi * e), std::exp(-kTwoPi * e * c)};
  float g = e * c;
  // With e = 0.4 and c = 4, g would be 1.6, past the table's end.
  if (!(g < 1.0f)) g = 1.0f;
  // Half the position gives the square root: table A at g is R^2, at g / 2 it is R.
  return {InterpolateTable(tableA, g / 2.0f) * InterpolateTable(tableB, e),
          InterpolateTable(tableA, g)};
}

}  // namespace quillon
