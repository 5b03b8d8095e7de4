#pragma once
// The wave shapers' transfer curves: the point text of "WaveShaper" and the tables both shapers
// fill. A point text is a sequence of "(x,y)" groups in volts; each number is read as the C
// library reads a double in the C locale (leading blanks allowed, reading stops at the first
// character that is not part of the number; nothing readable gives 0), whatever locale the host
// set. A curve table holds 513 points over -5 V to +5 V: entry i is the output (volts / 10) for
// the input -0.5 + i / 512.
//
// Any thread; no allocation (the audio thread rebuilds a table when its curve text changes).

#include <cmath>
#include <cstdint>
#include <string_view>

namespace quillon {

class Evaluator;

// A curve point in grid coordinates: x = (volts + 5) x 10 (0 to 100, to the right), y = (5 -
// volts) x 10 (0 at +5 V, 100 at -5 V).
struct WavePoint {
  float x = 0.0f;
  float y = 0.0f;
};

inline constexpr std::int32_t kWaveShapePoints = 11;
inline constexpr std::int32_t kWaveShapeEntries = 514;  // 513 points and a spare

// Fills up to `capacity` points from the "(x,y)" groups of `text`, in order, and leaves the later
// points as they were. Stops at the first group without "(", "," or ")".
void ParseWaveShapeCurve(WavePoint* points, std::int32_t capacity, std::u16string_view text);

// "WaveShaper": straight segments between the 11 points of `text` (points it does not give stay
// at (0, 0), and segments towards them write nothing, so those entries keep their values); each
// segment after the first starts at a whole index and measures its slope from there. Entry 512
// continues the last segment. Values that are not finite are stored as 0.
void FillPointCurve(float* table, std::u16string_view text);

// "WaveShaper2": the formula `text` (UTF-16, evaluated as UTF-8) at x = -5 to +5 V in 513 steps,
// times 0.1. Variables it assigns carry over from one x to the next. A formula that fails gives
// 0 at that x, and so do NaN and results beyond the float range. `evaluator` is fresh.
void FillFormulaCurve(float* table, std::u16string_view text, Evaluator& evaluator);

// The curve at x (volts / 10): entry 0 at and below -0.5 (x + 0.5 with its sign bit set),
// entry 512 from +0.5 on and for NaN (unless its sign bit is set), else linear between the two entries around 512 (x + 0.5).
inline float ShapeSample(const float* table, float x) {
  const float v = x + 0.5f;
  if (std::signbit(v)) return table[0];
  const float p = 512.0f * v;
  if (!(p < 512.0f)) return table[512];
  const auto i = static_cast<std::int32_t>(p);
  return table[i] + (table[i + 1] - table[i]) * (p - static_cast<float>(i));
}

}  // namespace quillon
