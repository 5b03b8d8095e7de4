#pragma once
// Our own radix-2 FFTs, in place and unnormalised, forward (X_k = sum x_n e^(-2 pi i k n / N)).
// Twiddle factors follow the trigonometric recurrence in double precision. Allocate nothing;
// any thread.

#include <cstdint>

namespace quillon {

// `n` complex points (a power of two), interleaved re, im in data[0 .. 2n-1]: bit-reversal
// permutation, then butterflies.
void ComplexFft(float* data, std::int32_t n);

// `n` real points (a power of two, at least 4) to the packed real spectrum: data[0] = X_0,
// data[1] = X_(n/2) (both real), data[2k] and data[2k+1] the real and imaginary parts of X_k for
// k = 1 to n/2 - 1. An n/2-point complex FFT of the samples taken as pairs, then the split step.
void RealFft(float* data, std::int32_t n);

}  // namespace quillon
