/*
 * Collects points, fits the object's rect around them, and then draws and hit-tests them in client
 * coordinates. SetFirstPoint starts a new line and AddPoint extends it; FitToPoints, which Show
 * calls, must follow, because it makes the points relative to the rect.
 */
#include "panel/lines/MultiLine.h"

#include <algorithm>

#include "panel/lines/VectorHelpers.h"
#include "panel/visual/VisualFlags.h"
#include "platform/gfx/AntialiasedStroke.h"
#include "platform/gfx/Rects.h"

namespace quillon {

namespace {
constexpr std::int32_t kMarginX = 3;
constexpr std::int32_t kMarginY = 7;
}  // namespace

MultiLine::MultiLine() { SetFlags(vflag::kOwned, true); }

MultiLine::~MultiLine() { Invalidate(false); }

void MultiLine::SetFirstPoint(std::int32_t x, std::int32_t y) {
  points_.clear();
  points_.push_back({x, y});
}

void MultiLine::AddPoint(std::int32_t x, std::int32_t y) { points_.push_back({x, y}); }

void MultiLine::SetColour(std::uint32_t colour) {
  // Red sits in the lowest byte: 0x00112233 gives red 0x33, green 0x22 and blue 0x11.
  red_ = static_cast<std::uint8_t>(colour & 0xFF);
  green_ = static_cast<std::uint8_t>(colour >> 8 & 0xFF);
  blue_ = static_cast<std::uint8_t>(colour >> 16 & 0xFF);
}

bool MultiLine::FitToPoints() {
  if (points_.empty()) return false;
  // Seeded from the first point rather than zeros, which would pull the origin into the box.
  platform::RECT box{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  for (const platform::POINT& p : points_) {
    box.left = std::min(box.left, p.x);
    box.top = std::min(box.top, p.y);
    box.right = std::max(box.right, p.x);
    box.bottom = std::max(box.bottom, p.y);
  }
  box = {box.left - kMarginX, box.top - kMarginY, box.right + kMarginX, box.bottom + kMarginY};
  // Points (10,20) and (50,40) give the box 7,13,53,47 and become (3,7) and (43,27). Fitting again
  // yields a box starting at 0,0, so the rect and points stay as they are.
  for (platform::POINT& p : points_) p = {p.x - box.left, p.y - box.top};
  const platform::RECT current = GetRect();
  SetRect(platform::OffsetRect(box, current.left, current.top));
  return true;
}

void MultiLine::Show() {
  FitToPoints();
  CPaintObject::Show();
}

VisualSize MultiLine::CalcSize(std::int32_t, std::int32_t) {
  const platform::RECT r = GetRect();
  StoreCalcSize({r.right - r.left, r.bottom - r.top});
  return GetCalcSize();
}

bool MultiLine::HitTest(platform::POINT point) {
  if (!platform::PtInRect(GetClientRect(), point)) return false;
  // Writing i + 1 < size keeps the unsigned bound from wrapping on an empty list. HitSegment
  // halves the width it is given, so a line of width 6 is hit up to 4 pixels away.
  for (std::size_t i = 0; i + 1 < points_.size(); ++i)
    if (HitSegment(points_[i].x, points_[i].y, points_[i + 1].x, points_[i + 1].y, point.x, point.y,
                   width_ + 2))
      return true;
  return false;
}

void MultiLine::PaintSelf(platform::DC& dc) {
  if (points_.size() < 2) return;
  std::vector<platform::PointD> path;
  path.reserve(points_.size());
  for (auto it = points_.rbegin(); it != points_.rend(); ++it)
    path.push_back({static_cast<double>(it->x), static_cast<double>(it->y)});
  const bool selected = IsSelected();
  platform::StrokePolyline(dc, path, selected ? 2.0 * width_ : width_,
                           {red_, green_, blue_, selected ? std::uint8_t{255} : kAlpha});
}

}  // namespace quillon
