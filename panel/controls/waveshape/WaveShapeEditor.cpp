/*
 * Holds a curve of points on a 0..100 grid, lets the mouse pick and drag them, and paints either
 * that curve or a formula's over a shared grid in volts. Load fills points_; HitTest finds an
 * index for Select, and Drag and PaintPoints then work on that selection. The formula functions
 * are static, keep nothing between calls and convert the text through one helper, so checking and
 * painting see the same bytes. Both painters draw the grid first, because it fills the whole face.
 */
#include "panel/controls/waveshape/WaveShapeEditor.h"

#include <algorithm>
#include <cmath>

#include "engine/text/FormatWide.h"
#include "engine/text/Evaluator.h"
#include "panel/skins/TextStyleScope.h"
#include "panel/visual/PixelMath.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {
namespace wave_shape {

constexpr std::uint32_t kGridColour = 0x006400;  // surface words 0x00RRGGBB
constexpr std::uint32_t kCurveColour = 0x00FF00;
constexpr std::uint32_t kBackground = 0x000000;
constexpr std::int32_t kHalfMarker = 3;
constexpr std::int32_t kLast = kWaveShapePoints - 1;

std::u16string Fixed1(double value) {
  std::array<char16_t, 64> buffer{};
  const std::int32_t n =
      FormatWide(buffer.data(), static_cast<std::int32_t>(buffer.size()), u"%.1f", value);
  // A negative count from FormatWide gives an empty string instead of wrapping to a huge length.
  return std::u16string(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
}

std::u16string Pair(double x, double y) { return u"(" + Fixed1(x) + u"," + Fixed1(y) + u")"; }

// The formula as the module hands it to its evaluator: UTF-8, refused (not cut) when too long.
std::string_view Utf8Formula(std::u16string_view text,
                             std::array<char, Evaluator::kMaxTextLength + 1>& utf8) {
  const std::size_t length = platform::Utf16ToUtf8(text, utf8.data(), utf8.size());
  // The buffer is one char longer than kMaxTextLength, so a length cut to its size is still over
  // that limit. The view points into the caller's array and must not outlive it.
  return {utf8.data(), std::min(length, utf8.size())};
}

}  // namespace wave_shape
}  // namespace

void WaveShapeEditor::Load(std::u16string_view text) {
  ParseWaveShapeCurve(points_.data(), kWaveShapePoints, text);
}

std::u16string WaveShapeEditor::Text(const Points& points) {
  std::u16string text;
  // Grid to volts, with y flipped: (0, 100) becomes "(-5.0,-5.0)" and (50, 50) becomes
  // "(0.0,0.0)". One decimal is a whole grid unit, so the fractions Drag can leave are rounded
  // away.
  for (const WavePoint& p : points) text += wave_shape::Pair(p.x * 0.1 - 5.0, 5.0 - p.y * 0.1);
  return text;
}

std::int32_t WaveShapeEditor::HitTest(std::int32_t w, std::int32_t h, std::int32_t x,
                                      std::int32_t y) const {
  const double c = h * 0.01, d = w * 0.01;
  // Where squares overlap, the higher index wins. With w = 200 a point at x = 50 sits on column
  // 100 and answers for columns 97 to 102.
  for (std::int32_t i = wave_shape::kLast; i >= 0; --i) {
    const std::int32_t px = Trunc(points_[i].x * d), py = Trunc(points_[i].y * c);
    if (x >= px - wave_shape::kHalfMarker && x < px + wave_shape::kHalfMarker &&
        y >= py - wave_shape::kHalfMarker && y < py + wave_shape::kHalfMarker)
      return i;
  }
  return kNone;
}

void WaveShapeEditor::Drag(std::int32_t w, std::int32_t h, std::int32_t dx, std::int32_t dy) {
  if (selected_ < 0 || selected_ > wave_shape::kLast || w <= 0 || h <= 0) return;
  const auto i = static_cast<std::size_t>(selected_);
  float lower = i == 0 ? 0.0f : points_[i - 1].x + 1.0f;
  float upper = selected_ == wave_shape::kLast ? 100.0f : points_[i + 1].x - 1.0f;
  // End points get equal limits, which pins their x at 0 or 100.
  if (i == 0) upper = 0.0f;
  if (selected_ == wave_shape::kLast) lower = 100.0f;
  WavePoint& p = points_[i];
  // Each call adds to the stored position, so dx and dy must be the move since the last call: with
  // w = 200, 10 pixels add 2.5 units, half of what they span. If the neighbours are under 2 units
  // apart, lower exceeds upper, which std::clamp forbids; this form stays defined and upper wins.
  p.x = std::min(std::max(p.x + static_cast<float>(dx / (w * 0.02)), lower), upper);
  p.y = std::clamp(p.y + static_cast<float>(dy / (h * 0.02)), 0.0f, 100.0f);
}

double WaveShapeEditor::EvaluateFormula(std::u16string_view formula, double x) {
  std::array<char, Evaluator::kMaxTextLength + 1> utf8{};
  Evaluator evaluator;
  evaluator.SetVariable("x", x);
  double result = 0.0;
  std::int32_t assigned = 0;
  evaluator.Evaluate(wave_shape::Utf8Formula(formula, utf8), result, assigned);
  return std::isnan(result) ? 0.0 : result;
}

std::int32_t WaveShapeEditor::CheckFormula(std::u16string_view formula) {
  std::array<char, Evaluator::kMaxTextLength + 1> utf8{};
  const std::string_view text = wave_shape::Utf8Formula(formula, utf8);
  Evaluator evaluator;
  for (std::int32_t i = 0; i <= 512; ++i) {
    // 513 evenly spaced inputs: i = 0 gives -5, 256 gives exactly 0 and 512 gives 5.
    evaluator.SetVariable("x", (i * (1.0 / 512.0) - 0.5) * 10.0);
    double result = 0.0;
    std::int32_t assigned = 0;
    const std::int32_t error = evaluator.Evaluate(text, result, assigned);
    // Division by zero is let through so that a pole at one input does not refuse the whole
    // formula.
    if (error != Evaluator::kOk && error != Evaluator::kDivisionByZero) return error;
  }
  return Evaluator::kOk;
}

void WaveShapeEditor::PaintGrid(platform::DC& dc, std::int32_t w, std::int32_t h,
                                skins::SkinInfo* skin, float k) {
  dc.FillRect({0, 0, w, h}, wave_shape::kBackground);
  const std::int32_t cx = w / 2, cy = h / 2;
  dc.MoveTo(0, cy);
  dc.LineTo(w, cy, wave_shape::kGridColour);
  dc.MoveTo(cx, 0);
  dc.LineTo(cx, h, wave_shape::kGridColour);
  dc.MoveTo(0, h - 1);
  dc.LineTo(w - 1, 0, wave_shape::kGridColour);
  for (std::int32_t v = -5; v <= 5; ++v) {
    const std::int32_t reach = v == 0 || v == 5 || v == -5 ? 4 : 2;
    const std::int32_t x = cx + Trunc(v / 5.0 * k * w / 2.0);
    const std::int32_t y = cy - Trunc(v / 5.0 * k * h / 2.0);
    dc.MoveTo(x, cy - reach);
    dc.LineTo(x, cy + reach + 1, wave_shape::kGridColour);
    dc.MoveTo(cx - reach, y);
    dc.LineTo(cx + reach + 1, y, wave_shape::kGridColour);
  }
  skins::TextStyleScope style;
  style.Begin(skin, dc, u"tty", -1);
  // Odd volts here and even ones on the horizontal axis, so 0 is written only once.
  for (const std::int32_t v : {-5, -3, 1, 3, 5}) {
    const std::u16string label = wave_shape::Fixed1(v);
    const std::int32_t y = cy - Trunc(v / 5.0 * k * h / 2.0) - dc.GetTextExtent(label).y / 2;
    dc.SetTextAlign(platform::kTextAlignLeft | platform::kTextAlignTop);
    dc.TextOut(cx + 5, y, label);
  }
  for (const std::int32_t v : {-4, -2, 0, 2, 4}) {
    dc.SetTextAlign(platform::kTextAlignCenter | platform::kTextAlignTop);
    dc.TextOut(cx + Trunc(v / 5.0 * k * w / 2.0), cy + 5, wave_shape::Fixed1(v));
  }
  dc.SetTextAlign(platform::kTextAlignLeft | platform::kTextAlignTop);
  style.Restore(dc);
}

void WaveShapeEditor::PaintPoints(platform::DC& dc, std::int32_t w, std::int32_t h,
                                  skins::SkinInfo* skin) const {
  PaintGrid(dc, w, h, skin, kPointGridScale);
  const double c = h * 0.01, d = w * 0.01;
  dc.MoveTo(Trunc(points_[wave_shape::kLast].x * d), Trunc(points_[wave_shape::kLast].y * c));
  for (std::int32_t i = wave_shape::kLast - 1; i >= 0; --i)
    dc.LineTo(Trunc(points_[i].x * d), Trunc(points_[i].y * c), wave_shape::kCurveColour);
  for (const WavePoint& p : points_) {
    const std::int32_t x = Trunc(p.x * d), y = Trunc(p.y * c);
    dc.MoveTo(x - wave_shape::kHalfMarker, y - wave_shape::kHalfMarker);
    dc.LineTo(x + wave_shape::kHalfMarker, y - wave_shape::kHalfMarker, wave_shape::kCurveColour);
    dc.LineTo(x + wave_shape::kHalfMarker, y + wave_shape::kHalfMarker, wave_shape::kCurveColour);
    dc.LineTo(x - wave_shape::kHalfMarker, y + wave_shape::kHalfMarker, wave_shape::kCurveColour);
    dc.LineTo(x - wave_shape::kHalfMarker, y - wave_shape::kHalfMarker, wave_shape::kCurveColour);
  }
  if (selected_ < 0 || selected_ > wave_shape::kLast) return;
  const WavePoint& p = points_[static_cast<std::size_t>(selected_)];
  skins::TextStyleScope style;
  style.Begin(skin, dc, u"tty", -1);
  // Whole grid units, unlike Text: x = 52.7 reads 0.2 here and 0.3 there.
  dc.TextOut(0, 0, wave_shape::Pair(Trunc(p.x) * 0.1 - 5.0, 5.0 - Trunc(p.y) * 0.1));
  style.Restore(dc);
}

void WaveShapeEditor::PaintFormula(platform::DC& dc, std::int32_t w, std::int32_t h,
                                   skins::SkinInfo* skin, std::u16string_view formula) {
  PaintGrid(dc, w, h, skin, kFormulaGridScale);
  if (w <= 0) return;
  for (std::int32_t i = 0; i < w; ++i) {
    // The 10 V span covers 95% of the width, as in the grid, so the curve runs a little past both
    // ends: with w = 200, column 0 is about -5.26 V.
    const double v = 10.0 / (0.95 * w) * (i - w / 2);
    const double f = EvaluateFormula(formula, v);
    // Here 5 V rises 0.475 of the height, half of the grid's 0.95, and the 0.5 rounds to the
    // nearest row: h = 200 and f = 5 give 5.5, so row 5.
    const std::int32_t row = Trunc(h / 2 - f * 0.2 * 0.475 * h + 0.5);
    if (i == 0)
      dc.MoveTo(i, row);
    else
      dc.LineTo(i, row, wave_shape::kCurveColour);
  }
}

}  // namespace quillon
