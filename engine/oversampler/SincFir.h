#pragma once
// The windowed-sinc low-pass of the oversampler's FIR boundary filters and its polyphase layout.
// Any thread; writes only the caller's array.

#include <cstdint>

namespace quillon {

// T taps of a Hann-windowed sinc with cutoff fc (in units of the sample rate): for i = 0..T-1 and
// c = T/2 - i, h[i] = 2 fc w(c) sinc(2 fc c), w = 0.5 - 0.5 cos(2 pi (c / T + 0.5)). The gain at
// DC is about 1.
void DesignSincFir(double fc, std::int32_t taps, float* h);

// The taps of DesignSincFir(0.5 / factor, taps) times the factor, grouped into `factor` phase
// blocks of taps / factor: tap n goes to n / factor + (taps / factor) x (n mod factor). Block p
// holds the taps p, p + factor, p + 2 factor... and sums to about 1. Needs taps to be a multiple
// of the factor.
void DesignSincFirPolyphase(std::int32_t factor, std::int32_t taps, float* table);

}  // namespace quillon
