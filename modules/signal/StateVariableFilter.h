#pragma once
// The state-variable filter's arithmetic: the cutoff coefficient f = 2 pi F / fs (shared table
// over the 1 V per octave range, or the formula), the damping q = 2 - 2 rc from the resonance,
// the per-resonance limit of f that keeps the loop stable, and one step giving low-pass (b),
// high-pass, band-pass (c) and band-reject outputs.

#include <cstdint>

namespace quillon {

struct SvDamping {
  float q;      // 2 - 2 rc
  float limit;  // the largest stable cutoff coefficient at this resonance
};

struct SvOutputs {
  float lowPass, highPass, bandPass, bandReject;
};

// "ug_filter_sv Cutoff": 2 pi F_i / fs, F_i the pitch of entry i limited to 0.5 fs.
void FillSvCutoffTable(float* entries, float sampleRate);
// "ug_filter_sv Resonance Limit": ((i 0.000025 + 0.009) i + 7.8) 0.1.
void FillSvLimitTable(float* entries, float sampleRate);
// rc = r limited to 0 ... 0.9992 (a NaN gives 0).
SvDamping SvDampingFor(const float* limitTable, float r);
// The cutoff table at h (negative: entry 0; 1 or more: entry 512).
float SvCutoffLookup(const float* cutoffTable, float h);
// f for a pitch: the table for h >= 0 at 1 V per octave, else the formula; raised to 0.00001
// (never negative, so the loop stays stable) and lowered to `limit`.
float SvCutoffFromPitch(const float* cutoffTable, float h, std::int16_t scale, float sampleRate,
                        float limit);

inline float SvStep(float& b, float& c, float x, float f, float q, float& highPass) {
  b += f * c;
  highPass = x - q * c - b;
  c += f * highPass;
  return b;
}

}  // namespace quillon
