#pragma once
// Two-dimensional vector helpers of the polyline hit test. A projection onto a vector of no
// length has no result; the distance to a line through two equal points is 0.

#include <cstdint>
#include <optional>

#include "platform/gfx/RectPoint.h"

namespace quillon {

struct Vec2 {
  double x = 0.0;
  double y = 0.0;
};

inline Vec2 VecSubtract(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline double VecDot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline double VecLengthSquared(Vec2 v) { return VecDot(v, v); }
double VecLength(Vec2 v);

struct VecProjection {
  Vec2 parallel;       // ((v . onto) / |onto|^2) onto
  Vec2 perpendicular;  // v - parallel
  double parallelLength = 0.0;
  double perpendicularLength = 0.0;
};
std::optional<VecProjection> VecProject(Vec2 v, Vec2 onto);

// The distance from `point` to the line through `start` and `end`.
double DistanceToLine(platform::POINT start, platform::POINT end, platform::POINT point);

// Whether (px, py) lies within the half-width t = max(1, width / 2) of the segment: inside its
// box grown by t and at most t from its line.
bool HitSegment(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t px,
                std::int32_t py, std::int32_t width);

}  // namespace quillon
