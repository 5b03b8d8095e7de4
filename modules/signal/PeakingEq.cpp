#include "modules/signal/PeakingEq.h"

#include <algorithm>
#include <cmath>

#include "modules/signal/FilterShared.h"

namespace quillon {
namespace {

constexpr double kHalfLn2 = 0.34657359027997264;
// Centre frequency over the sample rate: at 0 and 0.5, sin w is 0 and the bandwidth form divides
// by it.
constexpr double kMinCentre = 0.00001, kMaxCentre = 0.49;
// Beyond this the sinh term only moves the coefficients by less than a float's resolution.
constexpr double kMaxSinhArgument = 80.0;

// x limited to lo ... hi, a NaN to lo.
double Limit(double x, double lo, double hi) { return x > lo ? std::min(x, hi) : lo; }

}  // namespace

BiquadCoefficients PeakingEqFor(float h, float r, float g, std::int16_t scale, float sampleRate) {
  const double centre = Limit(PitchToHz(h, scale) / sampleRate, kMinCentre, kMaxCentre);
  const double a = std::pow(10.0, Limit(g, -1.0, 1.0) * 100.0 * 0.025);
  const double w = static_cast<double>(kTwoPi) * centre;
  const double octaves = Limit(10.0 * static_cast<double>(r), 0.0, 1e9);
  const double sinW = std::sin(w);
  const double alpha = sinW * std::sinh(std::min(w * octaves * kHalfLn2 / sinW, kMaxSinhArgument));
  const double cosTerm = -2.0 * std::cos(w);
  const double a0 = 1.0 + alpha / a;
  return {static_cast<float>((1.0 + alpha * a) / a0), static_cast<float>(cosTerm / a0),
          static_cast<float>((1.0 - alpha * a) / a0), static_cast<float>(cosTerm / a0),
          static_cast<float>((1.0 - alpha / a) / a0)};
}

}  // namespace quillon
