/*
 * Sets up the state behind the inline filters: coefficients narrowed to float, steady states
 * shifted, and the ring sized.
 */
#include "engine/oversampler/BoundaryFilters.h"

#include <algorithm>

namespace quillon {

void IirCascade::SetCoefficients(const std::vector<BiquadCoefficients>& stages) {
  count_ = std::min<std::int32_t>(static_cast<std::int32_t>(stages.size()), kMaxStages);
  for (std::int32_t i = 0; i < count_; ++i) {
    const BiquadCoefficients& q = stages[static_cast<std::size_t>(i)];
    // The braces leave out w1 and w2, so their defaults clear the stage's state.
    stages_[i] = {static_cast<float>(q.b0), static_cast<float>(q.b1), static_cast<float>(q.b2),
                  static_cast<float>(q.a1), static_cast<float>(q.a2)};
  }
}

void IirCascade::ShiftSteadyState(double dc) {
  for (std::int32_t i = 0; i < count_; ++i) {
    Stage& s = stages_[i];
    const double poles = 1.0 + double{s.a1} + double{s.a2};
    // A constant input gives w = dc - a1 w - a2 w, hence this quotient.
    const double w = dc / poles;
    s.w1 = static_cast<float>(s.w1 - w);
    s.w2 = static_cast<float>(s.w2 - w);
    dc *= (double{s.b0} + double{s.b1} + double{s.b2}) / poles;
  }
}

void FirHistory::Reset(std::int32_t length) {
  std::uint32_t size = 2;
  while (size < static_cast<std::uint32_t>(std::max(length, 1))) size *= 2;
  // Length 5 gives 8 samples and mask 7.
  ring_.assign(size, 0.0f);
  mask_ = size - 1;
  index_ = 0;
}

}  // namespace quillon
