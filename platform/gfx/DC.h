#pragma once
// A device context over one surface: a viewport origin (device = logical + origin) and one clip
// rectangle in device coordinates, which never reaches outside the surface. Drawing takes logical
// coordinates and touches only clipped pixels. A cheap value: making one allocates nothing, so a
// paint needs no allocation. GUI thread.

#include <cstdint>
#include <span>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::platform {

enum class RasterOp { copy, bitAnd };

class DC {
 public:
  // Origin (0, 0), clip = the whole surface.
  explicit DC(Surface& surface);

  Surface& Target() const { return *surface_; }

  POINT ViewportOrg() const { return origin_; }
  // Answers the previous origin.
  POINT SetViewportOrg(POINT origin);
  POINT OffsetViewportOrg(std::int32_t dx, std::int32_t dy);

  // Clip back to the whole surface (no clip region).
  void ResetClip();
  // Narrows the clip to the logical rectangle.
  void IntersectClipRect(const RECT& logical);
  // Sets the clip to a device rectangle (clipped to the surface): how a window's paint begins.
  void SetDeviceClip(const RECT& device);
  RECT DeviceClip() const { return clip_; }
  // The clip in logical coordinates.
  RECT ClipBox() const;
  // Whether any pixel of the logical rectangle lies inside the clip.
  bool RectVisible(const RECT& logical) const;

  void FillRect(const RECT& logical, std::uint32_t colour);
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t colour);
  // A 1-pixel line from the current position to (x, y); the end pixel is not drawn, and (x, y)
  // becomes the current position.
  void MoveTo(std::int32_t x, std::int32_t y) { pen_ = {x, y}; }
  void LineTo(std::int32_t x, std::int32_t y, std::uint32_t colour);
  void Polyline(std::span<const POINT> points, std::uint32_t colour);

  // Copies (or ANDs) w x h pixels from the source's logical (sx, sy) to this context's logical
  // (x, y). The destination clip applies; source pixels outside the source surface are skipped.
  void Blit(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const DC& source, std::int32_t sx,
            std::int32_t sy, RasterOp op = RasterOp::copy);

 private:
  RECT ToDevice(const RECT& logical) const;

  Surface* surface_;
  POINT origin_{};
  RECT clip_{};
  POINT pen_{};
};

}  // namespace quillon::platform
