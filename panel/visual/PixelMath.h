#pragma once
// Whole pixels from the panel's layout and drawing arithmetic. Any thread.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillon {

// A coordinate computed in double as whole pixels, toward zero; far values clamp to +-1e9 and NaN
// gives 0, so that the conversion never overflows.
inline std::int32_t Trunc(double v) {
  return std::isnan(v) ? 0 : static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9));
}

// `v` rounded down to a multiple of `step` (> 0), toward minus infinity.
inline std::int32_t FloorTo(std::int32_t v, std::int32_t step) {
  const std::int32_t q = v / step;
  return (v % step != 0 && v < 0 ? q - 1 : q) * step;
}

}  // namespace quillon
