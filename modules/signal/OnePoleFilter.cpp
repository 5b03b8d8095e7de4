#include "modules/signal/OnePoleFilter.h"

#include <cmath>

#include "modules/signal/FilterShared.h"

namespace quillon {

void FillOnePoleTable(float* entries, float sampleRate) {
  for (std::int32_t i = 0; i < kFilterTableSize; ++i)
    entries[i] = OnePoleCoefficientForHz(TableEntryHz(i), sampleRate);
}

float OnePoleCoefficientForHz(float hz, float sampleRate) {
  const float limit = 0.495f * sampleRate;
  if (!(limit > hz)) hz = limit;
  // Below 0 Hz the pole would leave the unit circle and the state would grow without bound.
  if (hz < 0.0f) hz = 0.0f;
  return std::exp(-(kTwoPi * hz) / sampleRate);
}

float OnePoleCoefficient(const float* table, float h, std::int16_t scale, float sampleRate) {
  if (scale == kVoltPerOctave && h >= 0.0f && h <= 1.0f) return InterpolateTable(table, h);
  return OnePoleCoefficientForHz(PitchToHz(h, scale), sampleRate);
}

}  // namespace quillon
