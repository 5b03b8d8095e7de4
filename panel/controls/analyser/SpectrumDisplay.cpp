/*
 * Draws one frame of the spectrum display: background, level grid, frequency grid, then the curve
 * on top. Paint selects the text style first, since label sizes are measured with it, and restores
 * it last. Grid and curve of an axis share one mapping from frequency to column, which must be
 * changed in both together.
 */
#include "panel/controls/analyser/SpectrumDisplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/text/NumberText.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/TextStyleScope.h"
#include "panel/visual/PixelMath.h"

namespace quillon::spectrum_display {
namespace {

constexpr std::uint32_t kGridColour = 0x005000;  // surface words 0x00RRGGBB
constexpr std::uint32_t kCurveColour = 0x00FF00;
constexpr double kTopDb = 5.0, kRangeDb = 75.0;  // +5 dB at the top, -70 dB at the bottom
constexpr std::int32_t kLowestLabelDb = -70;
constexpr std::int32_t kTickHeight = 8;
constexpr std::int32_t kMaxLinearRow = 1000;

// A value the audio thread left unreadable draws as silence.
double Level(float v) { return std::isfinite(v) ? v : kSilence; }

// Swaps the red and blue bytes, from 0x00BBGGRR to 0x00RRGGBB: 0x0000FF becomes 0xFF0000.
std::uint32_t SurfaceColour(std::int32_t windowColour) {
  const auto c = static_cast<std::uint32_t>(windowColour);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void Line(platform::DC& dc, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
          std::uint32_t colour) {
  dc.MoveTo(x0, y0);
  dc.LineTo(x1, y1, colour);
}

void PaintLevelGrid(platform::DC& dc, std::int32_t w, std::int32_t h) {
  const std::int32_t step = LevelStep(h);
  // Half a step in pixels, as the face spans 75 dB. For h = 300 the step is 10 and q is 20: a
  // plain line at row 0 (+5 dB), then the line labelled 0 at row 20, just where the curve puts 0
  // dB.
  const double q = step * h / 150.0;
  double y = 0.5;
  for (std::int32_t level = 0; level > kLowestLabelDb; level -= step) {
    Line(dc, 15, Trunc(y), w, Trunc(y), kGridColour);
    y += q;
    // On low faces the line beside the label is dropped to avoid crowding; the label itself is
    // still drawn.
    if (q > 10.0) Line(dc, 20, Trunc(y), w, Trunc(y), kGridColour);
    dc.TextOut(5, Trunc(y - 5.0), FloatToString(static_cast<float>(level), -1));
    y += q;
  }
}

// One frequency of the axis: a labelled line where the label fits left of the previous one,
// else a short tick. `limit` is where the next label must end.
void Mark(platform::DC& dc, std::int32_t w, std::int32_t h, std::int32_t x, double hertz,
          std::int32_t& limit) {
  if (x < limit) {
    const std::u16string label = FormatFrequency(hertz);
    const platform::POINT size = dc.GetTextExtent(label);
    std::int32_t left = x - size.x / 2;
    if (left + size.x > w) left = w - size.x;
    Line(dc, x, h - 1, x, size.y, kGridColour);
    dc.TextOut(left, 0, label);
    // Leaves a gap of one label width. A label 20 wide at x = 190 starts at 180, so the next must
    // have x below 160. This works only if marks come from right to left.
    limit = left - size.x;
  } else {
    Line(dc, x, h - 1, x, h - kTickHeight, kGridColour);
  }
}

void PaintLogGrid(platform::DC& dc, std::int32_t w, std::int32_t h) {
  std::int32_t limit = w + 100;
  // The step shrinks with the frequency: 20000 down to 1000 by 1000, then to 100 by 100, then to
  // 20 by 10.
  for (std::int32_t f = 20000; f > 10; f -= f > 1000 ? 1000 : f > 100 ? 100 : 10)
    Mark(dc, w, h, LogColumn(w, f), f, limit);
}

void PaintLinearGrid(platform::DC& dc, std::int32_t w, std::int32_t h, std::int32_t rate) {
  if (rate <= 0) return;  // no rate reported yet: no axis to draw
  std::int32_t limit = w + 100;
  // At 44100 Hz the first mark is 20000, at about 0.91 of the width, and the last is 1000.
  for (std::int32_t f = FirstLinearLabel(rate); f > 10; f -= 1000)
    Mark(dc, w, h, Trunc(2.0 * w * f / rate), f, limit);
}

void PaintLogCurve(platform::DC& dc, std::int32_t w, std::int32_t h, const float* values) {
  for (std::int32_t i = 0; i < kLogValues; ++i) {
    const std::int32_t x = Trunc(static_cast<double>(w) * i / kLogValues);
    // For h = 150, -20 dB falls on row 50. Silence at -100 dB would be row 210 and is held on the
    // bottom row, 149.
    std::int32_t y = std::min(Trunc(0.5 - (Level(values[i]) - kTopDb) * h / kRangeDb), h - 1);
    if (y < 1) y = 0;
    if (i == 0)
      dc.MoveTo(x, y);
    else
      dc.LineTo(x, y, kCurveColour);
  }
}

void PaintLinearCurve(platform::DC& dc, std::int32_t w, std::int32_t h, const float* values) {
  // Starts just outside the bottom left corner, so the curve rises from the edge.
  dc.MoveTo(-1, h);
  for (std::int32_t i = 0; i < kLinearDrawn; ++i) {
    // Value i lands where the grid puts i * rate / 1024 Hz, so the 512 drawn values reach up to
    // half the sample rate.
    const std::int32_t x = Trunc(static_cast<double>(i) * w / kLinearDrawn);
    std::int32_t y = Trunc((kTopDb - Level(values[i])) * h / kRangeDb + 0.5);
    if (y < 1) y = 0;
    // Unlike the logarithmic curve, low levels may run below the face: at h = 150 silence goes to
    // row 210.
    dc.LineTo(x, std::min(y, kMaxLinearRow), kCurveColour);
  }
}

}  // namespace

std::u16string FormatFrequency(double hertz) {
  if (hertz <= 999.0) return FloatToString(static_cast<float>(hertz), 1);
  std::u16string text = FloatToString(static_cast<float>(hertz / 1000.0), 1);
  if (text.ends_with(u".0")) text.resize(text.size() - 2);
  return text + u"k";
}

std::int32_t LogColumn(std::int32_t w, double hertz) {
  // Each octave takes an eleventh of the width: at w = 110, 10 Hz is column 0, 20 Hz column 10 and
  // 40 Hz column 20. `hertz` must be above 0.
  return Trunc(w * std::log2(hertz / 10.0) / 11.0 + 0.5);
}

void Paint(platform::DC& dc, std::int32_t w, std::int32_t h, skins::SkinInfo* skin, Axis axis,
           const Spectrum& spectrum) {
  skins::TextStyleScope style;
  style.Begin(skin, dc, u"tty", -1);
  if (skin) {
    const skins::TextStyle& tty = skin->FindStyle(u"tty");
    if (!(tty.flags & skins::kStyleTransparent) && tty.background != skins::kNoBackground)
      dc.FillRect({0, 0, w, h}, SurfaceColour(tty.background));
  }
  PaintLevelGrid(dc, w, h);
  if (axis == Axis::logarithmic) {
    PaintLogGrid(dc, w, h);
    if (spectrum.log) PaintLogCurve(dc, w, h, spectrum.log);
  } else {
    PaintLinearGrid(dc, w, h, spectrum.sampleRate);
    if (spectrum.linear) PaintLinearCurve(dc, w, h, spectrum.linear);
  }
  style.Restore(dc);
}

}  // namespace quillon::spectrum_display
