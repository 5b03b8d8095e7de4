#pragma once
// What the wave-shape editors' faces do: the 11 curve points on a 0..100 grid (x to the right from
// -5 V, y down from +5 V) read from and written to the point text, hit-tested and dragged at half
// the mouse speed, and the painting of the grid, the point curve and a formula curve. The formula
// is evaluated as the "WaveShaper2" module evaluates it (WaveShapeCurve.h), so the face draws
// what the module plays.
//
// GUI thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/shapes/WaveShapeCurve.h"
#include "platform/gfx/DC.h"

namespace quillon {

namespace skins {
class SkinInfo;
}

class WaveShapeEditor {
 public:
  static constexpr std::int32_t kNone = -1;
  static constexpr float kPointGridScale = 1.0f;
  static constexpr float kFormulaGridScale = 0.95f;

  using Points = std::array<WavePoint, kWaveShapePoints>;

  // The groups of `text` into the points, in order; points it does not give stay as they were.
  void Load(std::u16string_view text);
  // The point form: "(x,y)" in volts with one decimal, point 0 to point 10.
  static std::u16string Text(const Points& points);
  std::u16string Text() const { return Text(points_); }

  // The point whose 6 x 6 square (right and bottom edges excluded) holds (x, y) on a w x h face,
  // testing from point 10 down; kNone when none.
  std::int32_t HitTest(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) const;
  void Select(std::int32_t point) { selected_ = point; }
  std::int32_t Selected() const { return selected_; }
  // Moves the selected point by half of the mouse's move (dx, dy) on a w x h face: the end points
  // keep their x, an inner point stays a unit from its neighbours, y stays in 0..100.
  void Drag(std::int32_t w, std::int32_t h, std::int32_t dx, std::int32_t dy);

  // The formula's value at x volts: as the module evaluates it, 0 where it fails or gives NaN.
  static double EvaluateFormula(std::u16string_view formula, double x);
  // The evaluator's error code of the formula (0 when it evaluates at every x of the curve but
  // for divisions by zero, which give 0 V there).
  static std::int32_t CheckFormula(std::u16string_view formula);

  void PaintPoints(platform::DC& dc, std::int32_t w, std::int32_t h, skins::SkinInfo* skin) const;
  static void PaintFormula(platform::DC& dc, std::int32_t w, std::int32_t h, skins::SkinInfo* skin,
                           std::u16string_view formula);

  const Points& GetPoints() const { return points_; }

 private:
  // The background and grid; k is the fraction of the face that spans -5 V to +5 V.
  static void PaintGrid(platform::DC& dc, std::int32_t w, std::int32_t h, skins::SkinInfo* skin,
                        float k);

  Points points_{};
  std::int32_t selected_ = kNone;
};

}  // namespace quillon
