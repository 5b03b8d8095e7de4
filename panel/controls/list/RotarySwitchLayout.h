#pragma once
// Where the rotary switch of the list control puts its positions, ticks and item names around a
// knob centred on (0, 0), y growing downwards, angles in radians from the right, growing
// downwards. Names stand in one column right of the knob, spread over its height, or in two
// columns (the second counting upwards on the left) when one column would reach beyond the
// radius. Pure arithmetic; any thread.

#include <cstdint>
#include <vector>

#include "platform/gfx/RectPoint.h"

namespace quillon::rotary_switch {

inline constexpr double kRadius = 35.0;

struct Geometry {
  std::int32_t items = 0;  // n, at least 1
  double radius = kRadius;
  double rowHeight = 0.0;   // h: the distance between two names of a column
  std::int32_t column = 0;  // c: the names in the first column
  double halfSpan = 0.0;    // s: the first name's distance above the centre
  bool twoSided = false;
  double start = 0.0;  // the first position's angle
  double step = 0.0;   // from one position to the next
};

// n items (taken as 1 when fewer) whose names are `labelHeight` pixels high.
Geometry GeometryFor(std::int32_t items, double labelHeight);

struct ItemPlace {
  double x = 0.0, y = 0.0;  // where the name's line ends
  double angle = 0.0;
  std::vector<platform::POINT> tick;  // from the knob's edge outwards, bent towards the name
  platform::POINT labelTopLeft{};
};

// Item i's place for a knob `knobWidth` wide and a name of `labelWidth` x `labelHeight`.
ItemPlace PlaceItem(const Geometry& g, std::int32_t i, double knobWidth, std::int32_t labelWidth,
                    std::int32_t labelHeight);

}  // namespace quillon::rotary_switch
