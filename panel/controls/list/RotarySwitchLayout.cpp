/*
 * Computes the angles of a rotary switch and the places of its ticks and names. GeometryFor
 * settles the shared numbers once from the item count and name height, and PlaceItem then works
 * out each item from them, so both must be used with the same list. Angles are evenly spaced,
 * whereas names stand in evenly spaced rows, and the bent ticks make up the difference.
 */
#include "panel/controls/list/RotarySwitchLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon::rotary_switch {

namespace {
constexpr double kInnerReach = 0.4;  // of the knob's width: where a tick starts
constexpr double kBendSlack = 0.8;   // pixels a tick's end may miss its name's line by
constexpr std::int32_t kLabelGap = 4;

platform::POINT Point(double x, double y) {
  return {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
}
}  // namespace

Geometry GeometryFor(std::int32_t items, double labelHeight) {
  Geometry g;
  const std::int32_t n = std::max(items, 1);
  double h = labelHeight, r = kRadius;
  std::int32_t c = n;
  double s = h * (c - 1) / 2;
  bool twoSided = false;
  if (s > kRadius) {
    twoSided = true;
    // Twelve names 14 high would reach 77 from the centre in one column, so each side takes 6 with
    // a reach of 35, and the radius grows to 42 to hold them.
    c = n / 2;
    s = h * (c - 1) / 2;
    if (s > kRadius - h) r = h / 2 + s;
  }
  // Spreads few names over the full height: three names 14 high stand 23.3 apart.
  if (2 * r / c > h) {
    h = 2 * r / c;
    s = h * (c - 1) / 2;
  }
  double start = 0.0, step = 0.0;
  if (twoSided) {
    // An odd count leaves one item over, which gets the gap at the bottom: 7 items make columns of
    // 3 with a step of 45 degrees, and item 3 points straight down at 90.
    step = 2 * c == n ? std::numbers::pi / c : std::numbers::pi / (c + 1);
    start = -step * (c - 1) / 2;
  } else if (n > 1) {
    start = -std::asin(std::min(s / r, 1.0));
    step = -2 * start / (n - 1);
  }
  g.items = n;
  g.radius = r;
  g.rowHeight = h;
  g.column = c;
  g.halfSpan = s;
  g.twoSided = twoSided;
  g.start = start;
  g.step = step;
  return g;
}

ItemPlace PlaceItem(const Geometry& g, std::int32_t i, double knobWidth, std::int32_t labelWidth,
                    std::int32_t labelHeight) {
  const std::int32_t n = g.items, c = g.column;
  const double r = g.radius, middle = (c - 1) / 2.0;
  ItemPlace place;
  // Items past the first column count back upwards, so the last one is level with the first.
  const double y = i < c ? (i - middle) * g.rowHeight : (n - 1 - i - middle) * g.rowHeight;
  double x = y >= r ? 0.0 : std::sqrt(std::max(r * r - y * y, 0.0));
  if (g.twoSided && i > (n - 1) / 2.0) x = -x;
  const double a = g.start + g.step * i;
  const double outerX = r * std::cos(a), outerY = r * std::sin(a);
  const double innerX = kInnerReach * knobWidth * std::cos(a),
               innerY = kInnerReach * knobWidth * std::sin(a);
  place.x = x;
  place.y = y;
  place.angle = a;
  place.tick.push_back(Point(innerX, innerY));
  const bool overshootsUp = outerY < y - kBendSlack && y < innerY;
  const bool overshootsDown = outerY > y + kBendSlack && y > innerY;
  // Five names 14 high on a knob 50 wide: item 1's ray ends at height -15.7 but its name is at
  // -14, so the tick runs (18,-9), (28,-14), (32,-14). The division is sound because a level ray,
  // with outerY 0, meets neither condition.
  if (overshootsUp || overshootsDown) {
    // Along the ray to the name's height, then across to the name.
    place.tick.push_back(Point(y / outerY * outerX, y));
    place.tick.push_back(Point(x, y));
  } else {
    place.tick.push_back(Point(outerX, outerY));
  }
  const double lw = labelWidth, lh = labelHeight;
  double left, top;
  // A name straight above or below the knob is centred across it; the others sit beside it,
  // centred on their row.
  if (x > -1 && x < 1) {
    left = x - lw / 2;
    top = y > 0 ? y + kLabelGap - lh / 2 : y - lh;
  } else {
    top = y - lh / 2;
    left = x > 0 ? x + kLabelGap : x - lw - kLabelGap;
  }
  place.labelTopLeft = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)};
  return place;
}

}  // namespace quillon::rotary_switch
