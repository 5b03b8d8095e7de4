#pragma once
// What the envelope editor's face does with the mouse, the keys and the idle ticks, and how it
// paints: the points are dragged (publishing a node list on every step and writing the value text
// at release), the view is panned, zoomed by the two glasses in the top-right corner and
// scrolled with a point dragged against an edge. Time t lies at x = (offset + t) x w / span.
// The owning document supplies what lies outside the face (EnvelopeEditor::Host).
//
// GUI thread only.

#include <cstdint>

#include "panel/controls/envelope/EnvelopeSegments.h"
#include "platform/gfx/DC.h"

namespace quillon {

class CUG;
class CVisualOb;
class ContextMenuBuilder;

namespace skins {
class SkinInfo;
}

class EnvelopeEditor {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual void RedrawFaces() = 0;
    // The points changed: a new node list for the DSP side.
    virtual void PublishSegments() = 0;
    // The points become the value text.
    virtual void WriteSegments() = 0;
    virtual void StartIdle() = 0;
    virtual void StopIdle() = 0;
  };

  // Idle repeat modes.
  enum class Repeat : std::int32_t { none, zoomOut, zoomIn, scrollLeft, scrollRight };

  // Context-menu commands.
  static constexpr std::int32_t kDeleteSegment = 35057;
  static constexpr std::int32_t kInsertSegment = 35058;
  static constexpr std::int32_t kSustainSegment = 35059;

  static constexpr float kInitialSpan = 3.0f;
  // Zooming stops at these spans, so that a face always has a bounded number of ticks to draw.
  static constexpr float kShortestSpan = 0.001f;
  static constexpr float kLongestSpan = 1000.0f;

  explicit EnvelopeEditor(Host& host) : host_(host) {}

  EnvelopeSegments& Segments() { return segments_; }
  const EnvelopeSegments& Segments() const { return segments_; }

  // Face operations; x and y in the face's coordinates, w x h its size.
  void MouseDown(CVisualOb& face, std::int32_t x, std::int32_t y);
  void MouseMove(CVisualOb& face, std::int32_t x, std::int32_t y);
  void MouseUp();
  void KeyDown(CVisualOb& face, std::uint32_t key, std::uint32_t flags);
  void Paint(platform::DC& dc, std::int32_t w, std::int32_t h, skins::SkinInfo* skin) const;
  // Selects the point under (x, y) and adds its items for `target`; none without a point.
  void BuildMenu(CUG* target, CVisualOb& face, ContextMenuBuilder& builder, std::int32_t x,
                 std::int32_t y);
  // True when the command was one of the menu's.
  bool MenuCommand(std::int32_t id);
  // The idle tick; false ends the idle calls.
  bool Idle();

  // The point whose 7 x 7 square holds (x, y), else EnvelopeSegments::kNone.
  std::int32_t HitTest(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y) const;

  float Span() const { return span_; }
  float Offset() const { return offset_; }
  Repeat RepeatMode() const { return repeat_; }

 private:
  void Zoom(float factor);
  void PaintGrid(platform::DC& dc, std::int32_t w, std::int32_t h, skins::SkinInfo* skin) const;
  void PaintCurve(platform::DC& dc, std::int32_t w, std::int32_t h) const;
  static void PaintZoomButtons(platform::DC& dc, std::int32_t w);

  Host& host_;
  EnvelopeSegments segments_;
  bool dragging_ = false;
  float span_ = kInitialSpan;
  float offset_ = 0.0f;
  Repeat repeat_ = Repeat::none;
  platform::POINT last_{};
  float scrollStep_ = 0.0f;
  // The face size of the last press, for the idle scroll and the keys.
  std::int32_t width_ = 1, height_ = 1;
};

}  // namespace quillon
