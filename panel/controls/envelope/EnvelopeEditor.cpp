/*
 * Edits envelope points on a face that shows a movable window of time. A time t lies at pixel
 * (offset_ + t) * width / span_, and levels run from 1 at the top to -1 at the bottom; hit
 * testing, dragging and painting share this mapping. MouseDown decides whether a press drags a
 * point, zooms or pans, MouseMove carries it on, and Idle repeats zooming or edge scrolling while
 * the mouse rests. During a drag the host is asked to publish each mouse step, and MouseUp asks it
 * once to write the text.
 */
#include "panel/controls/envelope/EnvelopeEditor.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/text/FormatWide.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/TextStyleScope.h"
#include "panel/visual/CVisualOb.h"
#include "panel/visual/PixelMath.h"
#include "platform/gui/InputState.h"
#include "platform/gui/VirtualKeys.h"

namespace quillon {
namespace {
namespace envelope_editor {

constexpr std::uint32_t kGridColour = 0x006400;  // surface words 0x00RRGGBB
constexpr std::uint32_t kCurveColour = 0x00FF00;
constexpr std::uint32_t kSelectedColour = 0xFFFFFF;
constexpr std::uint32_t kBackground = 0x000000;
constexpr std::int32_t kHalfMarker = 3;  // point squares are 7 x 7
constexpr std::int32_t kZoomRows = 12, kZoomColumns = 24, kZoomOutColumns = 12;
constexpr std::int32_t kEdge = 10;  // the band that scrolls a dragged point, pixels
// The two factors are reciprocal, so one step in and one step out restore the span unless a limit
// cut one of them.
constexpr float kZoomOutFactor = 1.1f, kZoomInFactor = 0.9090909f;
constexpr std::int32_t kMenuGroup = 100;

// Default notation with `precision` significant digits, as a wide stream prints a double.
std::u16string General(double value, std::int32_t precision) {
  // Limiting the digits hides binary rounding: 3 * 0.1 prints as 0.3. A negative result from
  // FormatWide gives an empty string.
  std::array<char16_t, 64> buffer{};
  const std::int32_t n = FormatWide(buffer.data(), static_cast<std::int32_t>(buffer.size()),
                                    u"%.*g", precision, value);
  return std::u16string(buffer.data(), static_cast<std::size_t>(std::max(n, 0)));
}

void Square(platform::DC& dc, std::int32_t cx, std::int32_t cy, std::uint32_t colour) {
  const std::int32_t l = cx - kHalfMarker, t = cy - kHalfMarker, r = cx + kHalfMarker,
                     b = cy + kHalfMarker;
  dc.MoveTo(l, t);
  dc.LineTo(r, t, colour);
  dc.LineTo(r, b, colour);
  dc.LineTo(l, b, colour);
  dc.LineTo(l, t, colour);
}

// The sustain mark: an "S" as a six-point zigzag, 6 x 6 pixels from (x, y).
void SustainMark(platform::DC& dc, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const platform::POINT s[] = {{x + 6, y},     {x, y},         {x, y + 3},
                               {x + 6, y + 3}, {x + 6, y + 6}, {x, y + 6}};
  dc.Polyline(s, colour);
}

// The row of a level on a face h pixels high: 1 at the top, -1 at the bottom.
double LevelRow(float level, std::int32_t h) {
  // On a face 50 pixels high, level 0.5 gives 25 - 12.5 = 12.5 and level 0 the middle, 25.
  return h / 2.0 - static_cast<double>(level) * h / 2.0;
}

// A rectangle in pixels, as doubles.
struct Box {
  double left, top, right, bottom;
  bool Holds(double x, double y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
};
// A marker with its sustain sign reaches 11 pixels from the point's centre, so 16 lets a point
// just outside the face still show the part that overlaps it.
constexpr double kMargin = 16.0;

// The part of the line from (x0, y0) to (x1, y1) inside `box` (Cohen-Sutherland, each cut
// solved from the far end's ratio so that nearly vertical or horizontal lines keep their place),
// drawn as the whole line would draw there; nothing when it misses the box.
void ClippedLine(platform::DC& dc, const Box& box, double x0, double y0, double x1, double y1,
                 std::uint32_t colour) {
  enum : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
  // One bit for each edge the point lies beyond; 0 means inside, with the edges themselves counted
  // as inside.
  const auto code = [&box](double x, double y) {
    return (x < box.left ? kLeft : 0u) | (x > box.right ? kRight : 0u) | (y < box.top ? kTop : 0u) |
           (y > box.bottom ? kBottom : 0u);
  };
  // A NaN compares false with every edge and would pass as inside, and an infinite end would turn
  // the ratios below into NaN.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  unsigned c0 = code(x0, y0), c1 = code(x1, y1);
  // Each cut puts one end on an edge of the box: at most four cuts an end.
  for (int cuts = 0; cuts < 8 && (c0 | c1) != 0; ++cuts) {
    // Both ends lie beyond the same edge, so no part can show. Past this test the two ends differ
    // in the coordinate being cut, which keeps the divisions below from dividing by zero.
    if (c0 & c1) return;
    const bool first = c0 != 0;
    const unsigned c = first ? c0 : c1;
    double x, y;
    if (c & kTop) {
      x = x0 + (x1 - x0) * ((box.top - y0) / (y1 - y0));
      y = box.top;
    } else if (c & kBottom) {
      x = x0 + (x1 - x0) * ((box.bottom - y0) / (y1 - y0));
      y = box.bottom;
    } else if (c & kLeft) {
      // With the left edge at -16, a line from (-116, 0) to (84, 100) is cut at ratio 100 / 200,
      // so its first end moves to (-16, 50).
      y = y0 + (y1 - y0) * ((box.left - x0) / (x1 - x0));
      x = box.left;
    } else {
      y = y0 + (y1 - y0) * ((box.right - x0) / (x1 - x0));
      x = box.right;
    }
    if (first) {
      x0 = x;
      y0 = y;
      c0 = code(x0, y0);
    } else {
      x1 = x;
      y1 = y;
      c1 = code(x1, y1);
    }
  }
  // An end that is still outside after the last cut drops the line, so the conversion to pixels
  // gets only coordinates within the box.
  if (c0 | c1) return;
  dc.MoveTo(Trunc(x0), Trunc(y0));
  dc.LineTo(Trunc(x1), Trunc(y1), colour);
}

}  // namespace envelope_editor
}  // namespace

// Returns the index of the point whose square covers the pixel, or kNone. Where squares overlap,
// the lowest index wins.
std::int32_t EnvelopeEditor::HitTest(std::int32_t w, std::int32_t h, std::int32_t x,
                                     std::int32_t y) const {
  const double s = std::max(w, 1) / static_cast<double>(span_);
  // The scroll is taken off the mouse position instead of being added to each point. With width
  // 100, span 2 and no scroll, a point at time 1 is hit from x = 47 to 53.
  const double mx = x - offset_ * s;
  const auto& points = segments_.Points();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::int32_t left = Trunc(points[i].time * s - envelope_editor::kHalfMarker);
    const std::int32_t top =
        Trunc(envelope_editor::LevelRow(points[i].level, h) - envelope_editor::kHalfMarker);
    if (mx >= left && mx < left + 2 * envelope_editor::kHalfMarker + 1 && y >= top &&
        y < top + 2 * envelope_editor::kHalfMarker + 1)
      return static_cast<std::int32_t>(i);
  }
  return EnvelopeSegments::kNone;
}

void EnvelopeEditor::MouseDown(CVisualOb& face, std::int32_t x, std::int32_t y) {
  const platform::RECT r = face.GetClientRect();
  // The size at the press is kept for the whole drag, and at least 1 because later steps divide by
  // it.
  width_ = std::max(r.right - r.left, 1);
  height_ = std::max(r.bottom - r.top, 1);
  repeat_ = Repeat::none;
  last_ = {x, y};
  dragging_ = false;
  face.SetCapture();
  // Points are tested before the zoom buttons, so a point lying under a button can still be
  // grabbed.
  if (const std::int32_t hit = HitTest(width_, height_, x, y); hit != EnvelopeSegments::kNone) {
    const bool changed = segments_.Selected() != hit;
    segments_.Select(hit);
    if (changed) host_.RedrawFaces();
    dragging_ = true;
    // Edge scrolling moves five pixels' worth of time for each idle step: span 2 on 100 pixels
    // gives 0.1.
    scrollStep_ = span_ * 5.0f / static_cast<float>(width_);
    return;
  }
  // On a face 100 pixels wide, x from 77 to 88 zooms in and from 89 on zooms out. The first step
  // happens at once and Idle repeats it. A press elsewhere changes nothing yet; moving then pans.
  if (y < envelope_editor::kZoomRows && x > width_ - envelope_editor::kZoomColumns) {
    const bool out = x > width_ - envelope_editor::kZoomOutColumns;
    repeat_ = out ? Repeat::zoomOut : Repeat::zoomIn;
    Zoom(out ? envelope_editor::kZoomOutFactor : envelope_editor::kZoomInFactor);
    host_.RedrawFaces();
    host_.StartIdle();
  }
}

void EnvelopeEditor::MouseMove(CVisualOb& face, std::int32_t x, std::int32_t y) {
  if (CVisualOb::CaptureOwner() != &face) return;
  const auto w = static_cast<float>(width_);
  if (!dragging_) {
    // Panning follows the pointer, but time 0 cannot go further right than 10 pixels from the left
    // edge. With span 2 on 100 pixels, 5 pixels to the right add 0.1, up to a limit of 0.2.
    offset_ = std::min(offset_ - static_cast<float>(last_.x - x) * span_ / w, span_ * 10.0f / w);
    host_.RedrawFaces();
    last_ = {x, y};
    return;
  }
  if (segments_.Selected() == EnvelopeSegments::kNone) return;
  // Scrolling starts on entering the edge band, judged by the previous position, so idle is
  // requested once for each entry. A drag that begins inside the band does not scroll until it has
  // left and come back.
  if (x < envelope_editor::kEdge && last_.x > envelope_editor::kEdge - 1) {
    repeat_ = Repeat::scrollLeft;
    host_.StartIdle();
  } else if (x > width_ - envelope_editor::kEdge && last_.x < width_ - envelope_editor::kEdge + 1) {
    repeat_ = Repeat::scrollRight;
    host_.StartIdle();
  } else if (x > envelope_editor::kEdge && x < width_ - envelope_editor::kEdge + 1) {
    repeat_ = Repeat::none;
  }
  // The time step is measured from the point's present time to the pointer, so the point catches
  // up after it was held back or scrolled. The level step is relative to the last mouse row and
  // counts downwards: 5 pixels on a height of 50 give 0.2.
  const float time = segments_.Points()[segments_.Selected()].time;
  segments_.MovePoint(static_cast<float>(x) * span_ / w - offset_ - time,
                      static_cast<float>(y - last_.y) / (static_cast<float>(height_) / 2.0f));
  host_.RedrawFaces();
  last_ = {x, y};
  host_.PublishSegments();
}

void EnvelopeEditor::MouseUp() {
  host_.StopIdle();
  repeat_ = Repeat::none;
  // Panning and zooming leave the points alone, so there is no text to write after them.
  if (!dragging_) return;
  dragging_ = false;
  host_.RedrawFaces();
  host_.WriteSegments();
}

void EnvelopeEditor::KeyDown(CVisualOb& face, std::uint32_t key, std::uint32_t flags) {
  // Auto-repeat is ignored: each press moves the point one step.
  if ((flags & platform::vk::kWasDownFlag) || segments_.Selected() == EnvelopeSegments::kNone)
    return;
  const platform::RECT r = face.GetClientRect();
  // Measured afresh, since width_ and height_ hold the size at the last mouse press and keys may
  // come without one.
  const auto w = static_cast<float>(std::max(r.right - r.left, 1));
  const auto h = static_cast<float>(std::max(r.bottom - r.top, 1));
  const std::int32_t selected = segments_.Selected();
  switch (key) {
    case platform::vk::kTab: {
      const bool back = platform::Modifiers() & (platform::kModShift | platform::kModControl);
      // Select reports whether the selection moved; stepping off either end draws nothing.
      if (segments_.Select(selected + (back ? -1 : 1))) host_.RedrawFaces();
      return;
    }
    case platform::vk::kLeft:
      // One pixel of time at the present zoom; the vertical keys use 2 / h, one pixel of a level
      // range that is 2 high.
      segments_.MovePoint(-span_ / w, 0.0f);
      break;
    case platform::vk::kRight:
      segments_.MovePoint(span_ / w, 0.0f);
      break;
    case platform::vk::kUp:
      segments_.MovePoint(0.0f, -2.0f / h);
      break;
    case platform::vk::kDown:
      segments_.MovePoint(0.0f, 2.0f / h);
      break;
    default:
      return;
  }
  host_.RedrawFaces();
}

// Does one step of the repeat in progress. False means there is nothing to repeat; true keeps it
// going even when this step changed nothing.
bool EnvelopeEditor::Idle() {
  switch (repeat_) {
    case Repeat::none:
      return false;
    case Repeat::zoomOut:
      Zoom(envelope_editor::kZoomOutFactor);
      break;
    case Repeat::zoomIn:
      Zoom(envelope_editor::kZoomInFactor);
      break;
    case Repeat::scrollLeft:
    case Repeat::scrollRight: {
      // The point may have gone (a menu command) while the drag went on.
      if (segments_.Selected() == EnvelopeSegments::kNone) return true;
      const float a =
          segments_.ShiftSelectedTime(repeat_ == Repeat::scrollLeft ? -scrollStep_ : scrollStep_);
      if (a == 0.0f) return true;
      // The view moves against the point by the same amount, so the point stays under the resting
      // pointer: time 1.0 becomes 1.1 while offset_ goes from 0 to -0.1.
      offset_ -= a;
      break;
    }
  }
  host_.RedrawFaces();
  return true;
}

// offset_ stays as it is, so the time at the left edge keeps its place and the rest stretches or
// shrinks from there.
void EnvelopeEditor::Zoom(float factor) {
  span_ = std::clamp(span_ * factor, kShortestSpan, kLongestSpan);
}

void EnvelopeEditor::BuildMenu(CUG* target, CVisualOb& face, ContextMenuBuilder& builder,
                               std::int32_t x, std::int32_t y) {
  const platform::RECT r = face.GetClientRect();
  const std::int32_t hit = HitTest(r.right - r.left, r.bottom - r.top, x, y);
  if (hit == EnvelopeSegments::kNone) return;
  // MenuCommand works on the selection, so the point under the pointer has to be selected before
  // the menu runs.
  segments_.Select(hit);
  // The last point gets no delete item.
  if (!segments_.IsLast(hit))
    builder.AddCommandItem(target, kDeleteSegment, u"Del Segment", envelope_editor::kMenuGroup,
                           MenuItemKind::plain);
  builder.AddCommandItem(target, kInsertSegment, u"Ins Segment", envelope_editor::kMenuGroup,
                         MenuItemKind::plain);
  builder.AddCommandItem(target, kSustainSegment, u"Sustain Seg", envelope_editor::kMenuGroup,
                         segments_.Sustain() == hit ? MenuItemKind::checked : MenuItemKind::plain);
}

bool EnvelopeEditor::MenuCommand(std::int32_t id) {
  switch (id) {
    case kDeleteSegment:
      segments_.DeleteSelected();
      break;
    case kInsertSegment:
      segments_.InsertBeforeSelected();
      break;
    case kSustainSegment:
      segments_.ToggleSustainOnSelected();
      break;
    default:
      // An id that is not the editor's is handed back, and the control passes it to its base
      // class.
      return false;
  }
  host_.PublishSegments();
  host_.RedrawFaces();
  return true;
}

void EnvelopeEditor::Paint(platform::DC& dc, std::int32_t w, std::int32_t h,
                           skins::SkinInfo* skin) const {
  // A width of 0 would make the scale 0 and the label spacing in PaintGrid a division by zero.
  w = std::max(w, 1);
  dc.FillRect({0, 0, w, h}, envelope_editor::kBackground);
  PaintGrid(dc, w, h, skin);
  PaintCurve(dc, w, h);
  dc.MoveTo(0, 0);
  dc.LineTo(w - 1, 0, envelope_editor::kGridColour);
  dc.LineTo(w - 1, h - 1, envelope_editor::kGridColour);
  dc.LineTo(0, h - 1, envelope_editor::kGridColour);
  dc.LineTo(0, 0, envelope_editor::kGridColour);
  // Drawn last, so the curve and the frame cannot cover the buttons.
  PaintZoomButtons(dc, w);
}

void EnvelopeEditor::PaintGrid(platform::DC& dc, std::int32_t w, std::int32_t h,
                               skins::SkinInfo* skin) const {
  const std::int32_t zero = h / 2;
  dc.MoveTo(0, zero);
  dc.LineTo(w, zero, envelope_editor::kGridColour);
  dc.MoveTo(w / 2, 0);
  dc.LineTo(w / 2, h, envelope_editor::kGridColour);

  skins::TextStyleScope style;
  style.Begin(skin, dc, u"tty", -1);
  const double s = w / static_cast<double>(span_);
  // Above 400 pixels for a unit of time the ticks go from tenths to hundredths, and the labels get
  // one more digit.
  const bool fine = s > 400.0;
  const double d = fine ? 0.01 : 0.1;
  const std::int32_t precision = fine ? 4 : 3;
  // Labels stand about 50 pixels apart, as a multiple of 5 ticks or else on every tick. At 50
  // pixels a unit the ticks are 5 pixels apart: (10 + 3) / 5 * 5 labels every 10th. At 400 the
  // quotient is 0, and the maximum makes it 1, which also keeps k % m valid.
  const std::int32_t m = std::max(5 * ((Trunc(50.0 / (d * s)) + 3) / 5), 1);
  // Ticks left of the face are not drawn: start at the first one that can show.
  const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor(-offset_ / d)));
  dc.SetTextAlign(platform::kTextAlignLeft | platform::kTextAlignBottom);
  for (std::int64_t k = first;; ++k) {
    const double xd = (offset_ + static_cast<double>(k) * d) * s;
    // Written as a negation so that a NaN position ends the loop too.
    if (!(xd < w)) break;
    const std::int32_t x = Trunc(xd);
    const std::int32_t reach = k % 10 == 0 ? 4 : 2;
    dc.MoveTo(x, zero - reach);
    dc.LineTo(x, zero + reach + 1, envelope_editor::kGridColour);
    if (k % m == 0)
      dc.TextOut(x, zero - reach, envelope_editor::General(static_cast<double>(k) * d, precision));
  }
  dc.SetTextAlign(platform::kTextAlignLeft | platform::kTextAlignTop);
  for (std::int32_t v = -10; v <= 10; v += 5) {
    const std::u16string label = envelope_editor::General(v, 3);
    // v is ten times the level, so 10 lands on row 0 and -10 on row h. Half the text height is
    // taken off to centre the label on its row.
    const std::int32_t y = Trunc(h / 2.0 - v * h * 0.05) - dc.GetTextExtent(label).y / 2;
    dc.TextOut(w / 2 + 2, y, label);
  }
  style.Restore(dc);
}

void EnvelopeEditor::PaintCurve(platform::DC& dc, std::int32_t w, std::int32_t h) const {
  const double s = w / static_cast<double>(span_);
  // Points may lie far outside when zoomed in or when a text holds huge numbers: lines are cut
  // to the face (with a margin for the markers) so that none is drawn pixel by pixel out there.
  const envelope_editor::Box box{-envelope_editor::kMargin, -envelope_editor::kMargin,
                                 w + envelope_editor::kMargin, h + envelope_editor::kMargin};
  // The curve starts at time 0 on the middle row, level 0; each point colours the line that leads
  // to it.
  double px = offset_ * s, py = h / 2.0;
  const auto& points = segments_.Points();
  for (std::int32_t i = 0; i < segments_.Count(); ++i) {
    const double x = (offset_ + points[i].time) * s;
    const double y = envelope_editor::LevelRow(points[i].level, h);
    const std::uint32_t colour = i == segments_.Selected() ? envelope_editor::kSelectedColour
                                                           : envelope_editor::kCurveColour;
    envelope_editor::ClippedLine(dc, box, px, py, x, y, colour);
    // This test also keeps far-off coordinates out of the integer conversion.
    if (box.Holds(x, y)) {
      const std::int32_t cx = Trunc(x), cy = Trunc(y);
      envelope_editor::Square(dc, cx, cy, colour);
      if (i == segments_.Sustain()) {
        // 8 pixels above the square, or below it near the top edge.
        const std::int32_t top = cy - envelope_editor::kHalfMarker,
                           bottom = cy + envelope_editor::kHalfMarker;
        // With the centre at row 20 the square's top is 17 and the mark starts at 9; at row 8 the
        // top is 5, too little room, so the mark starts at 13.
        envelope_editor::SustainMark(dc, cx - 3, top < 7 ? bottom + 2 : top - 8, colour);
      }
    }
    // Carried on for points outside the box as well, or the next line would start from the wrong
    // place.
    px = x;
    py = y;
  }
}

void EnvelopeEditor::PaintZoomButtons(platform::DC& dc, std::int32_t w) {
  // Two magnifying glasses in a 24 x 11 box at (w - 25, 1): "+" on the left, "-" on the right.
  const std::int32_t left = w - 25, top = 1;
  dc.FillRect({left, top, left + 24, top + 11}, 0xC0C0C0);
  for (std::int32_t glass = 0; glass < 2; ++glass) {
    const std::int32_t gx = left + glass * 12 + 1, gy = top + 1;
    const platform::POINT ring[] = {{gx + 2, gy},     {gx + 5, gy},     {gx + 7, gy + 2},
                                    {gx + 7, gy + 5}, {gx + 5, gy + 7}, {gx + 2, gy + 7},
                                    {gx, gy + 5},     {gx, gy + 2},     {gx + 2, gy}};
    dc.Polyline(ring, 0x000000);
    dc.MoveTo(gx + 7, gy + 7);
    dc.LineTo(gx + 10, gy + 10, 0x000000);
    dc.MoveTo(gx + 2, gy + 4);
    dc.LineTo(gx + 6, gy + 4, 0x000000);
    if (glass == 0) {
      dc.MoveTo(gx + 4, gy + 2);
      dc.LineTo(gx + 4, gy + 6, 0x000000);
    }
  }
}

}  // namespace quillon
