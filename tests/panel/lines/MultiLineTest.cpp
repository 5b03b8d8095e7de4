// Polylines: fitting to the points, the segment hit test, painting (translucent, opaque when
// selected, nothing for one point) and the antialiased stroke's pixel coverage against the exact
// area of the stroke's rectangle in each pixel, computed here by clipping polygons.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "panel/lines/MultiLine.h"
#include "panel/lines/VectorHelpers.h"
#include "platform/gfx/AntialiasedStroke.h"
#include "platform/gfx/Surface.h"

namespace quillon::test {
namespace {
namespace multi_line_test {

using platform::DC;
using platform::POINT;
using platform::PointD;
using platform::RECT;
using platform::Surface;

// Takes a polyline from raw points to pixels and checks it against numbers worked out by hand or
// by geometry. Show fits the rectangle round the points and makes them relative to it, so the hit
// tests and painting that follow use those client coordinates. The paint fixture supplies a
// surface and a ready line, while the stroke tests call StrokePolyline directly. Black backgrounds
// let the red channel, bits 16 to 23, be read as coverage times opacity.
std::uint32_t Red(std::uint32_t pixel) { return pixel >> 16 & 0xFF; }

// Points go in relative to the old rectangle's corner and come out relative to the fitted one. In
// the second case 100 + 7 = 107 and 200 + 3 = 203 give the new corner, and (10, 10) becomes (10 -
// 7, 10 - 3) = (3, 7) for both origins.
TEST(MultiLineTest, ShowFitsTheObjectToItsPoints) {
  struct Case {
    RECT origin;
    RECT rect;
  };
  for (const Case& c :
       {Case{{0, 0, 0, 0}, {7, 3, 53, 17}}, Case{{100, 200, 101, 201}, {107, 203, 153, 217}}}) {
    MultiLine line;
    line.SetRect(c.origin);
    line.SetFirstPoint(10, 10);
    line.AddPoint(50, 10);
    line.Show();
    EXPECT_EQ(line.GetRect(), c.rect);
    EXPECT_EQ(line.Points(), (std::vector<POINT>{{3, 7}, {43, 7}}));
    EXPECT_EQ(line.GetLayer(), 0);
  }
}

TEST(MultiLineTest, AnEmptyPolylineIsLeftAsItWas) {
  MultiLine line;
  line.SetRect({5, 5, 20, 20});
  EXPECT_FALSE(line.FitToPoints());
  line.Show();  // no exception, no change
  EXPECT_EQ(line.GetRect(), (RECT{5, 5, 20, 20}));
  EXPECT_FALSE(line.HitTest({7, 7}));
}

// The rows fit a reach of width / 2 in whole numbers, at least 1: width 3 reaches 1 pixel, width 4
// reaches 2, width 0 still reaches 1. Past an end, (51, 11) hits although it is 1.41 from the end
// point, because it is 1 from the line and 1 beyond the end in x.
TEST(MultiLineTest, HitSegmentTable) {
  struct Case {
    std::int32_t px, py, width;
    bool hit;
  };
  // A horizontal segment (10, 10)-(50, 10).
  const Case cases[] = {
      {30, 10, 3, true}, {30, 11, 3, true},  {30, 12, 3, false}, {30, 9, 3, true},
      {30, 8, 3, false}, {9, 10, 3, true},   {8, 10, 3, false},  {51, 11, 3, true},
      {30, 12, 4, true}, {30, 13, 4, false}, {30, 11, 1, true},  {30, 11, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HitSegment(10, 10, 50, 10, c.px, c.py, c.width), c.hit)
        << c.px << "," << c.py << " width " << c.width;
  EXPECT_TRUE(HitSegment(0, 0, 10, 10, 5, 6, 3)) << "0.71 px off the diagonal";
  EXPECT_FALSE(HitSegment(0, 0, 10, 10, 4, 6, 3)) << "1.41 px off";
  EXPECT_TRUE(HitSegment(4, 4, 4, 4, 5, 5, 3)) << "a point: its box alone";
  EXPECT_FALSE(VecProject({1, 1}, {0, 0}).has_value());
  EXPECT_EQ(DistanceToLine({0, 0}, {0, 0}, {3, 4}), 0.0);
}

// The default width 1 plus 2 makes 3, a reach of 1 from row 7, so row 8 hits and row 9 misses.
TEST(MultiLineTest, HitTestUsesTheLineWidthPlusTwo) {
  MultiLine line;
  line.SetFirstPoint(10, 10);
  line.AddPoint(50, 10);
  line.Show();  // points (3, 7), (43, 7)
  EXPECT_TRUE(line.HitTest({20, 8}));
  EXPECT_FALSE(line.HitTest({20, 9}));
  line.SetLineWidth(4);  // tolerance 6, half-width 3
  EXPECT_TRUE(line.HitTest({20, 10}));
  EXPECT_FALSE(line.HitTest({-1, 7})) << "outside the client rect";
}

class PaintTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kBackground = 0x000000;
  Surface surface{60, 20};
  DC dc{surface};
  void SetUp() override { surface.Fill(kBackground); }
  // Integer division spreads the points from x = 10 to 50. Two points give exactly those ends,
  // while 100,000 give only 41 different x values in long runs of equal neighbours.
  std::unique_ptr<MultiLine> HorizontalLine(std::int32_t points) {
    auto line = std::make_unique<MultiLine>();
    line->SetColour(0x0000FF);  // red
    line->SetFirstPoint(10, 10);
    for (std::int32_t i = 1; i < points; ++i)
      line->AddPoint(10 + 40 * i / std::max(1, points - 1), 10);
    line->Show();
    return line;
  }
};

TEST_F(PaintTest, UnselectedIsTranslucentAndSelectedIsOpaqueAndTwiceAsWide) {
  auto line = HorizontalLine(2);
  line->PaintSelf(dc);
  // Pixel centres lie on whole coordinates, so a stroke 1 wide round y = 7 spans 6.5 to 7.5 and
  // fills that row alone.
  EXPECT_NEAR(Red(surface.Pixel(20, 7)), 143, 1) << "centre row: the colour at 143/255";
  EXPECT_EQ(Red(surface.Pixel(20, 6)), 0u);
  EXPECT_EQ(Red(surface.Pixel(20, 8)), 0u);

  surface.Fill(kBackground);
  line->SetSelected(true);
  line->PaintSelf(dc);
  EXPECT_EQ(surface.Pixel(20, 7), 0xFF0000u) << "the centre pixel is fully the colour";
  EXPECT_NEAR(Red(surface.Pixel(20, 6)), 128, 1) << "width 2: half of each neighbour row";
  EXPECT_NEAR(Red(surface.Pixel(20, 8)), 128, 1);
}

TEST_F(PaintTest, OnePointPaintsNothingAndManyPointsPaintTheWholeLine) {
  auto one = HorizontalLine(1);
  one->PaintSelf(dc);
  for (std::int32_t y = 0; y < 20; ++y)
    for (std::int32_t x = 0; x < 60; ++x) ASSERT_EQ(surface.Pixel(x, y), kBackground);

  auto many = HorizontalLine(100000);  // 100,000 points over 40 pixels
  many->PaintSelf(dc);
  // Blending the segments one after another would build the colour up past 143 where they overlap,
  // so the polyline has to be blended as one shape.
  EXPECT_NEAR(Red(surface.Pixel(20, 7)), 143, 1);
  EXPECT_TRUE(many->HitTest({20, 7}));
}

// The exact area of the convex polygon inside the pixel square centred on (x, y).
double ClippedArea(std::vector<PointD> polygon, double x, double y) {
  // Cuts the polygon by one half-plane: corners inside are kept, and an edge that changes sides
  // adds its crossing point. A polygon already cut away to nothing skips the loop and stays empty,
  // with area 0.
  const auto clip = [&](auto inside, auto cross) {
    std::vector<PointD> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const PointD a = polygon[i], b = polygon[(i + 1) % polygon.size()];
      if (inside(a)) out.push_back(a);
      // The crossing is computed only when the ends lie on different sides, so their coordinates
      // differ and the divisions in onX and onY never divide by zero.
      if (inside(a) != inside(b)) out.push_back(cross(a, b));
    }
    polygon = out;
  };
  const auto onX = [](double edge) {
    return [edge](PointD a, PointD b) {
      return PointD{edge, a.y + (b.y - a.y) * (edge - a.x) / (b.x - a.x)};
    };
  };
  const auto onY = [](double edge) {
    return [edge](PointD a, PointD b) {
      return PointD{a.x + (b.x - a.x) * (edge - a.y) / (b.y - a.y), edge};
    };
  };
  clip([&](PointD p) { return p.x >= x - 0.5; }, onX(x - 0.5));
  clip([&](PointD p) { return p.x <= x + 0.5; }, onX(x + 0.5));
  clip([&](PointD p) { return p.y >= y - 0.5; }, onY(y - 0.5));
  clip([&](PointD p) { return p.y <= y + 0.5; }, onY(y + 0.5));
  // The shoelace sum is twice the signed area. The stroke rectangle's corner order makes it
  // negative, -2 for a unit square, hence the absolute value before halving.
  double twice = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const PointD a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) / 2.0;
}

TEST(AntialiasedStrokeTest, PixelCoverageMatchesTheExactAreaAtSeveralSlopes) {
  for (const double degrees : {0.0, 20.0, 45.0, 63.43, 90.0, 137.0}) {
    for (const double width : {1.0, 3.0}) {
      const double angle = degrees * std::numbers::pi / 180.0;
      // The start lies off the pixel centres, so partly covered pixels occur even at 0 and 90
      // degrees. The whole stroke stays inside the 48 by 48 surface at these angles, which the
      // total below relies on.
      const PointD a{20.3, 20.6}, b{a.x + 14.0 * std::cos(angle), a.y + 14.0 * std::sin(angle)};
      Surface surface(48, 48);
      surface.Fill(0);
      DC dc(surface);
      const PointD path[] = {a, b};
      platform::StrokePolyline(dc, path, width, {255, 255, 255, 255});
      // The stroke with flat ends is the rectangle a-b widened by width / 2 on each side.
      const double nx = -std::sin(angle) * width / 2, ny = std::cos(angle) * width / 2;
      const std::vector<PointD> rectangle = {
          {a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
      double drawn = 0.0, worst = 0.0;
      for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 48; ++x) {
          const double exact = ClippedArea(rectangle, x, y);
          const double seen = Red(surface.Pixel(x, y)) / 255.0;
          drawn += seen;
          worst = std::max(worst, std::abs(seen - exact));
        }
      EXPECT_LT(worst, 0.07) << degrees << " degrees, width " << width;
      // The total catches small errors that all lean one way and would pass the limit for a single
      // pixel. For width 3 it must be 42 within 0.84.
      EXPECT_NEAR(drawn, 14.0 * width, 0.02 * 14.0 * width) << degrees << " degrees";
    }
  }
}

TEST(AntialiasedStrokeTest, TouchesOnlyTheClipAndRefusesWhatCannotBeDrawn) {
  Surface surface(20, 20);
  surface.Fill(0);
  DC dc(surface);
  dc.IntersectClipRect({0, 0, 10, 20});
  const PointD across[] = {{2, 5}, {18, 5}};
  platform::StrokePolyline(dc, across, 1.0, {255, 255, 255, 255});
  EXPECT_EQ(Red(surface.Pixel(5, 5)), 255u);
  EXPECT_EQ(Red(surface.Pixel(15, 5)), 0u);
  // A stroke 2e12 pixels long cannot be walked pixel by pixel, so the work has to be bounded by
  // the ten clipped columns.
  const PointD far[] = {{-1e12, 5}, {1e12, 5}};
  const PointD broken[] = {{1, 1}, {std::nan(""), 3}};
  platform::StrokePolyline(dc, far, 1.0, {255, 0, 0, 255});  // kept to the clip
  platform::StrokePolyline(dc, broken, 1.0, {255, 0, 0, 255});
  platform::StrokePolyline(dc, across, 0.0, {255, 0, 0, 255});
  EXPECT_EQ(surface.Pixel(5, 5) >> 16 & 0xFF, 255u);
}

}  // namespace multi_line_test
}  // namespace
}  // namespace quillon::test
