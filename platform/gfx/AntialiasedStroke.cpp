#include "platform/gfx/AntialiasedStroke.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/gfx/Rects.h"

namespace quillon::platform {

namespace {

// 64 samples per pixel, one in each column and each row of a 64 x 64 grid (row = 39 x column
// modulo 64), so that no edge direction lines up with whole rows of them.
constexpr int kSamples = 64;
struct Sample {
  double x, y;
};
constexpr std::array<Sample, kSamples> MakeSamples() {
  std::array<Sample, kSamples> samples{};
  for (int i = 0; i < kSamples; ++i)
    samples[i] = {(i + 0.5) / kSamples - 0.5, ((i * 39) % kSamples + 0.5) / kSamples - 0.5};
  return samples;
}
constexpr std::array<Sample, kSamples> kSampleAt = MakeSamples();

// Which samples of each pixel of a box the path covers, row by row: shapes add samples, so
// overlapping segments and joins count once.
class CoverageMap {
 public:
  explicit CoverageMap(const RECT& box)
      : box_(box),
        width_(std::max(0, box.right - box.left)),
        cells_(static_cast<std::size_t>(width_) * std::max(0, box.bottom - box.top), 0) {}

  // Marks the samples inside the shape of every pixel near the shape's bounds.
  template <class Inside>
  void Add(double left, double top, double right, double bottom, Inside inside) {
    // The pixels whose centres lie within the bounds (grown by half a pixel), kept to the box.
    const auto first = [](double v, int low) {
      return static_cast<int>(std::max<double>(low, std::floor(v + 0.5)));
    };
    const auto last = [](double v, int high) {
      return static_cast<int>(std::min<double>(high - 1, std::floor(v + 0.5)));
    };
    const int x0 = first(left, box_.left), x1 = last(right, box_.right);
    const int y0 = first(top, box_.top), y1 = last(bottom, box_.bottom);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        std::uint64_t& cell = At(x, y);
        for (int i = 0; i < kSamples; ++i)
          if (inside(x + kSampleAt[i].x, y + kSampleAt[i].y)) cell |= std::uint64_t{1} << i;
      }
  }
  // The share of the pixel's samples covered, 0..1.
  float Coverage(int x, int y) { return static_cast<float>(std::popcount(At(x, y))) / kSamples; }

 private:
  std::uint64_t& At(int x, int y) {
    return cells_[static_cast<std::size_t>(y - box_.top) * width_ + (x - box_.left)];
  }

 public:
  const RECT& Box() const { return box_; }

 private:
  RECT box_;
  int width_;
  std::vector<std::uint64_t> cells_;
};

void AddSegment(CoverageMap& map, PointD a, PointD b, double half) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  if (length2 == 0.0) return;  // a flat-ended stroke of no length covers nothing
  const double length = std::sqrt(length2);
  map.Add(std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
          std::max(a.y, b.y) + half, [&](double x, double y) {
            const double along = ((x - a.x) * dx + (y - a.y) * dy) / length2;
            const double across = std::abs((x - a.x) * dy - (y - a.y) * dx) / length;
            return along >= 0.0 && along <= 1.0 && across <= half;
          });
}

void AddJoin(CoverageMap& map, PointD c, double half) {
  map.Add(c.x - half, c.y - half, c.x + half, c.y + half, [&](double x, double y) {
    return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= half * half;
  });
}

std::uint32_t Blend(std::uint32_t pixel, StrokeColour colour, float coverage) {
  const float a = coverage * colour.alpha / 255.0f;
  const auto mix = [a](std::uint32_t under, std::uint8_t over) {
    return static_cast<std::uint32_t>(std::lround(under * (1.0f - a) + over * a));
  };
  return mix(pixel >> 16 & 0xFF, colour.red) << 16 | mix(pixel >> 8 & 0xFF, colour.green) << 8 |
         mix(pixel & 0xFF, colour.blue) | (pixel & 0xFF000000u);
}

}  // namespace

void StrokePolyline(DC& dc, std::span<const PointD> points, double width, StrokeColour colour) {
  if (points.size() < 2 || !(width > 0.0)) return;
  const double half = width / 2.0;
  // Only the pixels the stroke can reach, inside the clip.
  double left = points[0].x, top = points[0].y, right = left, bottom = top;
  for (const PointD& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    left = std::min(left, p.x);
    top = std::min(top, p.y);
    right = std::max(right, p.x);
    bottom = std::max(bottom, p.y);
  }
  const auto bound = [](double v) { return std::clamp(v, -1e9, 1e9); };
  const RECT reach{static_cast<int>(std::floor(bound(left - half))),
                   static_cast<int>(std::floor(bound(top - half))),
                   static_cast<int>(std::ceil(bound(right + half))) + 1,
                   static_cast<int>(std::ceil(bound(bottom + half))) + 1};
  CoverageMap map(IntersectRect(dc.ClipBox(), reach));
  for (std::size_t i = 1; i < points.size(); ++i) AddSegment(map, points[i - 1], points[i], half);
  for (std::size_t i = 1; i + 1 < points.size(); ++i) AddJoin(map, points[i], half);

  const RECT& box = map.Box();
  const POINT origin = dc.ViewportOrg();
  Surface& surface = dc.Target();
  for (int y = box.top; y < box.bottom; ++y) {
    std::uint32_t* row = surface.Row(y + origin.y);
    for (int x = box.left; x < box.right; ++x) {
      const float coverage = map.Coverage(x, y);
      if (coverage > 0.0f) row[x + origin.x] = Blend(row[x + origin.x], colour, coverage);
    }
  }
}

}  // namespace quillon::platform
