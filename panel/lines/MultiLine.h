#pragma once
// A windowless polyline on the panel (layer 0, behind ordinary controls): an antialiased,
// translucent stroke through its points, sized to their bounding box. Show fits the object to its
// points: the box grows by 3 pixels left and right and 7 above and below, the points become
// relative to it, and it is placed at the object's current origin. An empty polyline cannot be
// fitted: Show leaves it as it was (nothing is drawn or hit). One point draws nothing.
//
// Painting: the points from last to first, alpha 0x8F at the line width, opaque at twice the
// width while selected, round joins. Hit test: inside the client rect and within the tolerance
// (line width + 2) of a segment. GUI thread only.

#include <cstdint>
#include <vector>

#include "panel/window/CPaintObject.h"

namespace quillon {

class MultiLine : public CPaintObject {
 public:
  static constexpr std::uint8_t kAlpha = 0x8F;

  MultiLine();
  // Invalidates its area through the parent.
  ~MultiLine() override;

  void SetFirstPoint(std::int32_t x, std::int32_t y);
  void AddPoint(std::int32_t x, std::int32_t y);
  // A window colour 0x00BBGGRR.
  void SetColour(std::uint32_t colour);
  void SetLineWidth(std::int32_t width) { width_ = width; }
  // False (nothing changed) for an empty polyline.
  bool FitToPoints();
  const std::vector<platform::POINT>& Points() const { return points_; }

  void Show() override;
  // The fitted box's size (nothing before the first fit), so that a group sizing its members
  // keeps the line.
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  bool HitTest(platform::POINT point) override;
  void PaintSelf(platform::DC& dc) override;
  std::int32_t GetLayer() override { return 0; }

 private:
  std::vector<platform::POINT> points_;
  std::uint8_t red_ = 0, green_ = 0, blue_ = 0;
  std::int32_t width_ = 1;
};

}  // namespace quillon
