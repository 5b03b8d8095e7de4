#pragma once
// Rectangle arithmetic of the window system (right and bottom exclusive, an empty rectangle has
// no pixels). Plain values, any thread.

#include <algorithm>

#include "platform/gfx/RectPoint.h"

namespace quillon::platform {

inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

inline bool PtInRect(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

inline RECT OffsetRect(RECT r, std::int32_t dx, std::int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Empty (all zero) when the two do not overlap.
inline RECT IntersectRect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return IsRectEmpty(r) ? RECT{} : r;
}

// An empty rectangle adds nothing.
inline RECT UnionRect(const RECT& a, const RECT& b) {
  if (IsRectEmpty(a)) return IsRectEmpty(b) ? RECT{} : b;
  if (IsRectEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// Grown by (dx, dy) on each side (negative: shrunk).
inline RECT InflateRect(RECT r, std::int32_t dx, std::int32_t dy) {
  return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

inline RECT RectAtOrigin(const RECT& r) { return {0, 0, r.right - r.left, r.bottom - r.top}; }

}  // namespace quillon::platform
