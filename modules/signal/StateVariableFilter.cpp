/*
 * Turns pitch and resonance into filter coefficients, using one table that depends on the sample
 * rate and one that does not. Both tables have to be filled before the lookups run.
 */
#include "modules/signal/StateVariableFilter.h"

#include "modules/signal/FilterShared.h"

namespace quillon {
namespace {
constexpr float kMaxResonance = 0.9992f;
constexpr float kMinCutoff = 0.00001f;
}  // namespace

void FillSvCutoffTable(float* entries, float sampleRate) {
  for (std::int32_t i = 0; i < kFilterTableSize; ++i) {
    float hz = TableEntryHz(i);
    if (!(0.5f * sampleRate > hz)) hz = 0.5f * sampleRate;
    entries[i] = kTwoPi * hz / sampleRate;
  }
}

// Rises from 0.78 at entry 0 to about 1.896 at entry 512.
void FillSvLimitTable(float* entries, float) {
  for (std::int32_t i = 0; i < kFilterTableSize; ++i) {
    const auto fi = static_cast<float>(i);
    entries[i] = ((fi * 0.000025f + 0.009f) * fi + 7.8f) * 0.1f;
  }
}

SvDamping SvDampingFor(const float* limitTable, float r) {
  float rc = r > 0.0f ? r : 0.0f;
  if (!(rc < kMaxResonance)) rc = kMaxResonance;
  // r = 0.5 gives damping 1 and entry 256; the resonance cap keeps damping at about 0.0016 or more
  // and the index at most 511.
  return {2.0f - 2.0f * rc, limitTable[static_cast<std::int32_t>(512.0f * rc)]};
}

float SvCutoffLookup(const float* cutoffTable, float h) {
  if (h < 0.0f) return cutoffTable[0];
  if (!(512.0f * h < 512.0f)) return cutoffTable[512];
  return InterpolateTable(cutoffTable, h);
}

float SvCutoffFromPitch(const float* cutoffTable, float h, std::int16_t scale, float sampleRate,
                        float limit) {
  float f = scale == kVoltPerOctave && h >= 0.0f ? SvCutoffLookup(cutoffTable, h)
                                                 : PitchToHz(h, scale) * kTwoPi / sampleRate;
  if (f < kMinCutoff) f = kMinCutoff;
  // Applied last, so the limit wins over the minimum, and a NaN cutoff also ends up as the limit.
  return f < limit ? f : limit;
}

}  // namespace quillon
