/*
 * Keeps an envelope's points in one vector and turns them into value text and a node list. Parse
 * fills the vector, Text and Table read it, and the edits act on the selected point. The selection
 * and the sustain mark are plain indices into that vector, so an edit that adds or removes a point
 * must adjust them in the same call, or they would name a different point.
 */
#include "panel/controls/envelope/EnvelopeSegments.h"

#include <algorithm>
#include <cmath>

#include "engine/text/NumberText.h"

namespace quillon {
namespace {

// Floor for a segment's duration in the rate: two points at the same time, one level apart, give
// 10000 instead of a division by zero.
constexpr double kShortestSegment = 0.0001;

}  // namespace

void EnvelopeSegments::Parse(std::u16string_view text) {
  const std::int32_t keep = selected_;
  points_.clear();
  selected_ = sustain_ = kNone;
  while (!text.empty()) {
    const std::size_t open = text.find(u'('), comma = text.find(u','), close = text.find(u')');
    if (close == text.npos || close < 1) break;
    // The three marks are found apart; out of order they would give negative lengths.
    if (open == text.npos || comma == text.npos || !(open < comma && comma < close)) break;
    EnvPoint point;
    point.time = StringToFloat(text.substr(open + 1, comma - open - 1));
    point.level = StringToFloat(text.substr(comma + 1, close - comma - 1));
    const auto index = static_cast<std::int32_t>(points_.size());
    points_.push_back(point);
    if (index == keep) selected_ = index;
    // The mark counts only as the first character of what is left, so this test must precede
    // remove_prefix; if several groups carry it, the last one wins.
    if (text.front() == u'S') sustain_ = index;
    text.remove_prefix(close + 1);
  }
}

std::u16string EnvelopeSegments::Text() const {
  std::u16string text;
  for (std::int32_t i = 0; i < Count(); ++i) {
    if (i == sustain_) text += u'S';
    text += u'(' + DoubleToString(points_[i].time) + u',' + DoubleToString(points_[i].level) + u')';
  }
  return text;
}

std::vector<env_node> EnvelopeSegments::Table() const {
  std::vector<env_node> nodes;
  nodes.reserve(points_.size() + 1);
  for (std::int32_t i = 0; i < Count(); ++i) {
    // With (0.1,1.0) before (0.4,0.8), the second node's rate is 0.2 / 0.3, about 0.67.
    const EnvPoint before = Previous(i), p = points_[i];
    const double dl = std::fabs(static_cast<double>(p.level) - before.level);
    const double dt = std::fabs(static_cast<double>(p.time) - before.time);
    env_node node{p.level, static_cast<float>(dl / std::max(dt, kShortestSegment)),
                  i == sustain_ ? kEnvNodeSustain : kEnvNodePlain};
    // The end type replaces sustain, so a mark on the last point stays in the text but does not
    // reach the nodes.
    if (IsLast(i)) node.type = kEnvNodeEnd;
    nodes.push_back(node);
  }
  nodes.push_back(EnvelopeShapeList::kClosingNode);
  return nodes;
}

EnvPoint EnvelopeSegments::Previous(std::int32_t index) const {
  return index > 0 ? points_[index - 1] : EnvPoint{};
}

void EnvelopeSegments::MovePoint(float dt, float dl) {
  if (selected_ == kNone) return;
  EnvPoint& p = points_[selected_];
  p.level = IsLast(selected_) ? 0.0f : std::clamp(p.level - dl, -1.0f, 1.0f);
  ShiftSelectedTime(dt);
}

float EnvelopeSegments::ShiftSelectedTime(float dt) {
  if (selected_ == kNone) return 0.0f;
  EnvPoint& p = points_[selected_];
  const float latest = IsLast(selected_) ? kLatestTime : points_[selected_ + 1].time;
  const float earliest = selected_ > 0 ? points_[selected_ - 1].time : 0.0f;
  const float before = p.time;
  // The earliest time wins where neighbours overlap, as the limits are applied in this order.
  p.time = std::max(std::min(p.time + dt, latest), earliest);
  // The shift really made: from 0.4 with the next point at 1.0, asking for 0.9 answers 0.6.
  return p.time - before;
}

void EnvelopeSegments::DeleteSelected() {
  if (selected_ == kNone) return;
  if (sustain_ == selected_)
    sustain_ = kNone;
  else if (sustain_ > selected_)
    --sustain_;
  points_.erase(points_.begin() + selected_);
  selected_ = kNone;
}

void EnvelopeSegments::InsertBeforeSelected() {
  if (selected_ == kNone) return;
  const EnvPoint before = Previous(selected_), p = points_[selected_];
  points_.insert(points_.begin() + selected_,
                 {(before.time + p.time) * 0.5f, (before.level + p.level) * 0.5f});
  // The marked point moves up too when it is the selected one. Selecting and marking (0.4,0.8)
  // after (0.1,1.0) inserts (0.25,0.9) at index 1, and both indices go from 1 to 2.
  if (sustain_ >= selected_) ++sustain_;
  ++selected_;
}

void EnvelopeSegments::ToggleSustainOnSelected() {
  if (selected_ == kNone) return;
  sustain_ = sustain_ == selected_ ? kNone : selected_;
}

bool EnvelopeSegments::Select(std::int32_t index) {
  if (index < 0 || index >= Count()) return false;
  selected_ = index;
  return true;
}

}  // namespace quillon
