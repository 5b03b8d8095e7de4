/*
 * Computes the taps of a windowed-sinc low-pass in long double and rounds them to float only on
 * storing, either in plain order or regrouped by phase.
 */
#include "engine/oversampler/SincFir.h"

#include <cmath>
#include <numbers>

namespace quillon {
namespace {

long double Tap(long double fc, std::int32_t taps, std::int32_t i) {
  const long double pi = std::numbers::pi_v<long double>;
  const long double c = taps / 2 - i;
  const long double w = 0.5L - 0.5L * std::cos(2.0L * pi * (c / taps + 0.5L));
  const long double angle = 2.0L * pi * fc * c;
  const long double s = angle == 0.0L ? 1.0L : std::sin(angle) / angle;
  return 2.0L * fc * w * s;
}

}  // namespace

void DesignSincFir(double fc, std::int32_t taps, float* h) {
  for (std::int32_t i = 0; i < taps; ++i) h[i] = static_cast<float>(Tap(fc, taps, i));
}

void DesignSincFirPolyphase(std::int32_t factor, std::int32_t taps, float* table) {
  const float fc = 0.5f / static_cast<float>(factor);
  const std::int32_t perPhase = taps / factor;
  // With factor 4 and 16 taps, tap 6 lands at 6 / 4 + 4 x (6 mod 4) = 1 + 8 = 9.
  for (std::int32_t n = 0; n < taps; ++n)
    table[n / factor + perPhase * (n % factor)] = static_cast<float>(factor * Tap(fc, taps, n));
}

}  // namespace quillon
