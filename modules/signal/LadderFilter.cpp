/*
 * Derives the ladder's coefficients from a frequency, either directly or through tables filled by
 * the same formula, so both paths agree up to interpolation and their slightly different upper
 * limits.
 */
#include "modules/signal/LadderFilter.h"

#include "modules/signal/FilterShared.h"

namespace quillon {
namespace {

// k and p of a frequency already limited.
LadderCoefficients FromLimitedHz(float hz, float sampleRate) {
  // e is 1 at half the sample rate, where k = 1, p = 1 and scale = 1; at 0 Hz k = -1, p = 0 and
  // scale is about 4.
  const float e = 2.0f * hz / sampleRate;
  const float k = 3.6f * e - 1.6f * e * e - 1.0f;
  const float p = (k + 1.0f) * 0.5f;
  return {k, p, std::exp((1.0f - p) * 1.386249f)};
}

float TableHz(std::int32_t i, float sampleRate) {
  const float hz = TableEntryHz(i);
  // The last point, 14080 Hz, is cut to 11025 at a rate of 22050, so the tables depend on the
  // rate.
  return 0.5f * sampleRate > hz ? hz : 0.5f * sampleRate;
}

}  // namespace

void FillLadderKpTable(float* entries, float sampleRate) {
  for (std::int32_t i = 0; i < kFilterTableSize; ++i)
    entries[i] = FromLimitedHz(TableHz(i, sampleRate), sampleRate).k;
}

void FillLadderScaleTable(float* entries, float sampleRate) {
  for (std::int32_t i = 0; i < kFilterTableSize; ++i)
    entries[i] = FromLimitedHz(TableHz(i, sampleRate), sampleRate).scale;
}

LadderCoefficients LadderCoefficientsForHz(float hz, float sampleRate) {
  const float limit = 0.495f * sampleRate;
  // Written negated so that NaN also becomes the limit.
  if (!(limit > hz)) hz = limit;
  // Below 0 Hz, p turns negative and the stages grow.
  if (hz < 0.0f) hz = 0.0f;
  return FromLimitedHz(hz, sampleRate);
}

LadderCoefficients LadderCoefficientsFor(const float* kpTable, const float* scaleTable, float h,
                                         std::int16_t freqScale, float sampleRate) {
  // A negative h would index before the table, and the tables are spaced for the octave law only.
  if (h < 0.0f || freqScale == kVoltPerKHz)
    return LadderCoefficientsForHz(PitchToHz(h, freqScale), sampleRate);
  const float v = h < 1.0f ? h : 1.0f;
  const float k = InterpolateTable(kpTable, v);
  // p is linear in k, so it needs no table of its own.
  return {k, (k + 1.0f) * 0.5f, InterpolateTable(scaleTable, v)};
}

}  // namespace quillon
