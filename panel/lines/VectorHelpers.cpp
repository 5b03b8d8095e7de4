/*
 * Measures how far a point is from a segment by splitting the vector from its start into parts
 * along and across it. HitSegment combines that distance with a box test.
 */
#include "panel/lines/VectorHelpers.h"

#include <algorithm>
#include <cmath>

namespace quillon {

namespace {
Vec2 Of(platform::POINT p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }
}  // namespace

double VecLength(Vec2 v) { return std::sqrt(VecLengthSquared(v)); }

std::optional<VecProjection> VecProject(Vec2 v, Vec2 onto) {
  const double length2 = VecLengthSquared(onto);
  // Leaves before the division by zero; DistanceToLine turns the empty result into 0.
  if (length2 == 0.0) return std::nullopt;
  const double k = VecDot(v, onto) / length2;
  VecProjection p;
  p.parallel = {onto.x * k, onto.y * k};
  p.perpendicular = VecSubtract(v, p.parallel);
  p.parallelLength = VecLength(p.parallel);
  p.perpendicularLength = VecLength(p.perpendicular);
  return p;
}

double DistanceToLine(platform::POINT start, platform::POINT end, platform::POINT point) {
  const auto p = VecProject(VecSubtract(Of(point), Of(start)), VecSubtract(Of(end), Of(start)));
  return p ? p->perpendicularLength : 0.0;
}

bool HitSegment(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t px,
                std::int32_t py, std::int32_t width) {
  // At least 1, so thin lines can be hit; 64 bits keep the sums below from overflowing near the
  // coordinate limits.
  const std::int64_t t = std::max<std::int32_t>(1, width / 2);
  // The line is endless, so the box cuts it off: for (0,0)-(10,0) with t = 3, (12,3) hits but
  // (14,0) does not. With equal end points the box alone decides.
  if (px < std::min(x1, x2) - t || px > std::max(x1, x2) + t) return false;
  if (py < std::min(y1, y2) - t || py > std::max(y1, y2) + t) return false;
  return DistanceToLine({x1, y1}, {x2, y2}, {px, py}) <= static_cast<double>(t);
}

}  // namespace quillon
