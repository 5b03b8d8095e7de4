/*
 * Computes spectra in place, treating a real transform as a complex one of half the length and
 * then separating the interleaved even and odd samples. ComplexFft reorders the points first
 * because its butterflies merge neighbouring blocks of 1, 2, 4 and more points. Both transforms
 * draw their twiddles from Rotation, which has to advance once per twiddle step.
 */
#include "modules/signal/RealFft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace quillon {
namespace {

void BitReverse(float* data, std::int32_t n) {
  std::int32_t j = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i < j) {
      std::swap(data[2 * i], data[2 * j]);
      std::swap(data[2 * i + 1], data[2 * j + 1]);
    }
    // Adds one to j from the top bit downwards, so for n = 8 it runs 0, 4, 2, 6, 1, 5, 3, 7.
    std::int32_t bit = n >> 1;
    for (; bit > 0 && (j & bit); bit >>= 1) j ^= bit;
    j |= bit;
  }
}

// cos and sin of successive multiples of an angle by the recurrence
// w(k+1) = w(k) + w(k) (cos d - 1, sin d), which keeps the rounding small.
class Rotation {
 public:
  explicit Rotation(double angle) {
    const double half = std::sin(0.5 * angle);
    stepRe_ = -2.0 * half * half;
    stepIm_ = std::sin(angle);
  }
  double re() const { return re_; }
  double im() const { return im_; }
  void Advance() {
    const double re = re_;
    re_ += re_ * stepRe_ - im_ * stepIm_;
    im_ += im_ * stepRe_ + re * stepIm_;
  }

 private:
  double stepRe_, stepIm_;
  double re_ = 1.0, im_ = 0.0;
};

}  // namespace

void ComplexFft(float* data, std::int32_t n) {
  BitReverse(data, n);
  for (std::int32_t span = 1; span < n; span *= 2) {
    Rotation w(-std::numbers::pi / span);
    for (std::int32_t m = 0; m < span; ++m) {
      const double wr = w.re(), wi = w.im();
      for (std::int32_t i = m; i < n; i += 2 * span) {
        float* a = data + 2 * i;
        float* b = data + 2 * (i + span);
        const double tr = wr * b[0] - wi * b[1];
        const double ti = wr * b[1] + wi * b[0];
        // b is written first, since both results need the old a.
        b[0] = static_cast<float>(a[0] - tr);
        b[1] = static_cast<float>(a[1] - ti);
        a[0] = static_cast<float>(a[0] + tr);
        a[1] = static_cast<float>(a[1] + ti);
      }
      w.Advance();
    }
  }
}

void RealFft(float* data, std::int32_t n) {
  const std::int32_t half = n / 2;
  ComplexFft(data, half);
  // Z_k = E_k + i O_k with E, O the spectra of the even and odd samples; X_k = E_k + W^k O_k.
  Rotation w(-2.0 * std::numbers::pi / n);
  w.Advance();
  // Each pass solves bin k and its mirror half - k together; for n = 8 that is 1 with 3, then 2
  // alone.
  for (std::int32_t k = 1; k <= half / 2; ++k) {
    float* a = data + 2 * k;
    float* b = data + 2 * (half - k);
    const double er = 0.5 * (a[0] + b[0]), ei = 0.5 * (a[1] - b[1]);
    const double orr = 0.5 * (a[1] + b[1]), oi = 0.5 * (b[0] - a[0]);
    const double tr = w.re() * orr - w.im() * oi;
    const double ti = w.re() * oi + w.im() * orr;
    a[0] = static_cast<float>(er + tr);
    a[1] = static_cast<float>(ei + ti);
    if (b != a) {
      b[0] = static_cast<float>(er - tr);
      b[1] = static_cast<float>(ti - ei);
    }
    w.Advance();
  }
  // Bin 0 holds the even and odd sums: samples 1, 2, 3, 4 give 4 and 6, hence 10 and -2.
  const float z0 = data[0], z1 = data[1];
  data[0] = z0 + z1;
  data[1] = z0 - z1;
}

}  // namespace quillon
