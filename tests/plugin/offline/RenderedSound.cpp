/*
 * Turns rendered samples into numbers that tests can compare. Channel takes one channel out of the
 * interleaved frames, and the measuring functions work on a range of such a vector.
 */
#include "tests/plugin/offline/RenderedSound.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace quillon::test {

std::vector<float> Channel(const tools::WavData& wav, std::int32_t channel) {
  std::vector<float> x;
  for (std::int64_t f = 0; f < wav.Frames(); ++f)
    x.push_back(wav.samples[f * wav.channels + channel]);
  return x;
}

double SineAmplitude(const std::vector<float>& x, std::size_t from, std::size_t to, double hz,
                     double sampleRate) {
  to = std::min(to, x.size());
  // One sample would make n - 1 zero in the window's formula, and an empty range has nothing to
  // sum.
  if (to <= from + 1) return 0.0;
  const double n = static_cast<double>(to - from);
  std::complex<double> sum;
  double weights = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    const double k = static_cast<double>(i - from);
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * k / (n - 1.0));
    sum += w * static_cast<double>(x[i]) *
           std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate);
    weights += w;
  }
  // Half of a real sine's amplitude lies at the negative frequency, hence the 2; dividing by the
  // summed window undoes its attenuation.
  return 2.0 * std::abs(sum) / weights;
}

double KeyHz(std::int32_t key) { return 440.0 * std::exp2((key - 69) / 12.0); }

double MeasuredHz(const std::vector<float>& x, std::size_t from, std::size_t to, double fs) {
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (x[i - 1] <= 0 && x[i] > 0) {
      // Linear interpolation: samples -1 and then 3 cross at i - 1 + 0.25.
      const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  // N crossings enclose N - 1 periods.
  return crossings < 2 ? 0.0 : (crossings - 1) / (last - first) * fs;
}

}  // namespace quillon::test
