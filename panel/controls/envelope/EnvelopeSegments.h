#pragma once
// The points of a panel-drawn envelope and their two forms: the control's value text, one
// "(time,level)" group per point with "S" before the sustain point's ("(0.1,1)S(0.4,0.8)(1,0)"),
// and the node list its "Multistage Env" modules play (EnvelopeShapes.h). Levels run from -1 to
// 1 (10 V), times are seconds from the note's start. Points are kept by index; a removed point
// takes the selection and the sustain mark with it.
//
// GUI thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module/EnvelopeShapes.h"

namespace quillon {

struct EnvPoint {
  float time = 0.0f;
  float level = 0.0f;
};

class EnvelopeSegments {
 public:
  static constexpr std::u16string_view kDefaultText = u"(0.1,1.0)S(0.4,0.8)(1.0,0.0)";
  // The latest time the last point can be moved to.
  static constexpr float kLatestTime = 999.0f;
  static constexpr std::int32_t kNone = -1;

  // Rebuilds the points from `text`; the selection stays at the same index when that point still
  // exists. Reading stops at the first group that is not "(" number "," number ")" in that order.
  void Parse(std::u16string_view text);
  std::u16string Text() const;
  // One node per point (rate = level change per second from the previous point, (0, 0) before
  // the first), then the closing end node.
  std::vector<env_node> Table() const;

  // Moves the selected point by dt seconds and down by dl (level - dl): the level stays within
  // -1..1 (the last point's is always 0), the time between its neighbours' (0 and kLatestTime at
  // the ends). Nothing without a selection.
  void MovePoint(float dt, float dl);
  // The selected point's time shifted by `dt` within the same limits (the idle scroll's step);
  // answers the shift made.
  float ShiftSelectedTime(float dt);

  // Menu edits of the selected point; nothing without a selection.
  void DeleteSelected();
  // A point halfway (time and level) between the selected point and the one before it ((0, 0)
  // for the first); the selection stays on the same point.
  void InsertBeforeSelected();
  void ToggleSustainOnSelected();

  const std::vector<EnvPoint>& Points() const { return points_; }
  std::int32_t Count() const { return static_cast<std::int32_t>(points_.size()); }
  std::int32_t Selected() const { return selected_; }
  std::int32_t Sustain() const { return sustain_; }
  bool IsLast(std::int32_t index) const { return index >= 0 && index == Count() - 1; }
  // Selects point `index`; false (nothing changes) when there is no such point.
  bool Select(std::int32_t index);
  void ClearSelection() { selected_ = kNone; }

 private:
  EnvPoint Previous(std::int32_t index) const;

  std::vector<EnvPoint> points_;
  std::int32_t selected_ = kNone;
  std::int32_t sustain_ = kNone;
};

}  // namespace quillon
