/*
 * Chooses and runs the segment code for envelopes whose rates and levels come from pins.
 * SetupSegment is the hub: it reads increment_, where 0 means hold and other values mean move,
 * checks which pins stream, and installs one process function and one segment function.
 * NextSegment and changes on the current segment's pins lead back to it. The three loops here
 * serve streaming rates and levels, while steady ones use the ramps and holds of the base class.
 */
#include <algorithm>
#include <cmath>

#include "modules/signal/ug_envelope_base.h"

namespace quillon {

void ug_envelope::SetupSegment() {
  const std::int32_t s = std::clamp<std::int32_t>(currentSegment_, 0, 7);
  const bool atEnd = currentSegment_ >= endSegment_;
  const UPlug* levelPlug = atEnd ? nullptr : levelPlugs_[s];
  if (atEnd)
    target_ = 0.0f;
  else
    target_ = levelPlug ? levelPlug->GetValue() : fixedLevels_[s];
  const bool levelStreams = Streams(levelPlug);
  const bool overallStreams = Streams(OverallPlug());

  if (Streams(GatePlug()))
    SetProcessFunction(&ug_envelope_base::ProcessStreamingGate);
  else
    SetProcessFunction(&ug_envelope_base::ProcessStaticGate);

  bool holdingStatic = false;
  if (increment_ == 0.0f) {
    if (levelStreams) {
      SetSegmentFunction(&ug_envelope::FollowLevel);
    } else if (overallStreams && currentSegment_ == sustainSegment_) {
      SetSegmentFunction(&ug_envelope_base::HoldStreamingOverall);
    } else {
      // The end segment comes here even if the overall level streams: its level is 0, so the
      // product stays constant.
      SetSegmentFunction(&ug_envelope_base::HoldStatic);
      overall_ = OverallPlug()->GetValue();
      level_ = target_;
      ResetStaticCountdown();
      holdingStatic = true;
    }
  } else if (levelStreams) {
    SetSegmentFunction(&ug_envelope::RampStreamingLevel);
  } else if (Streams(ratePlugs_[s])) {
    SetSegmentFunction(&ug_envelope::RampStreamingRate);
  } else {
    // The ramp is measured from the present level_, so a pin change in mid-ramp continues from
    // there without a jump.
    PrepareRamp(ratePlugs_[s]);
    if (overallStreams)
      SetSegmentFunction(&ug_envelope_base::RampStreamingOverall);
    else
      SetSegmentFunction(&ug_envelope_base::RampStatic);
  }
  AnnounceOutput(holdingStatic);
}

void ug_envelope::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t state) {
  if (plug == GatePlug()) {
    if (state == kStateStreaming) {
      SetProcessFunction(&ug_envelope_base::ProcessStreamingGate);
      return;
    }
    OnGateChange(plug->GetValue());
    // Without a gate edge OnGateChange changes nothing and the streaming loop would stay
    // installed. Setting up the segment again replaces it and lets a hold count down to sleep.
    if (GetProcessFunction() ==
        static_cast<ProcessFunction>(&ug_envelope_base::ProcessStreamingGate))
      SetupSegment();
    return;
  }
  if (currentSegment_ >= endSegment_ && increment_ == 0.0f) return;  // idle at the end
  const std::int32_t s = std::clamp<std::int32_t>(currentSegment_, 0, 7);
  // Pins of other segments can be ignored, as they are read when their segment begins.
  if (plug == OverallPlug() || plug == ratePlugs_[s] || plug == levelPlugs_[s]) SetupSegment();
}

float ug_envelope::StreamedIncrement(float rate) const {
  const float increment = RateToIncrement(rate);
  // Infinity carries the level past a finite target in one step; the caller then sets level_ to
  // the target.
  return increment > 0.0f && std::isfinite(increment) ? increment : INFINITY;
}

void ug_envelope::RampStreamingRate(std::int32_t offset, std::int32_t count) {
  const float* rate = ratePlugs_[std::clamp<std::int32_t>(currentSegment_, 0, 7)]->GetSamplePtr();
  const bool rising = target_ - level_ > 0.0f;
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float increment = StreamedIncrement(rate[k]);
    level_ += rising ? increment : -increment;
    if (Reached(rising, target_)) {
      // Sample k is left out of the clock, so the next segment starts at k and writes that sample
      // again. The clock must move before NextSegment, which stamps the output state with it.
      Advance(k - offset);
      level_ = target_;
      out_[k] = overallIn_[k] * target_;
      NextSegment();
      return;
    }
    out_[k] = overallIn_[k] * level_;
  }
  Advance(count);
}

void ug_envelope::RampStreamingLevel(std::int32_t offset, std::int32_t count) {
  const std::int32_t s = std::clamp<std::int32_t>(currentSegment_, 0, 7);
  const float* rate = ratePlugs_[s]->GetSamplePtr();
  const float* target = levelPlugs_[s]->GetSamplePtr();
  // The direction is fixed for the call, yet a target that crosses the level still ends the ramp:
  // rising at 0.6, a target that drops to 0.5 counts as reached.
  const bool rising = target[offset] - level_ > 0.0f;
  const bool rateStreams = Streams(ratePlugs_[s]);
  const float fixedIncrement = StreamedIncrement(ratePlugs_[s]->GetValue());
  for (std::int32_t k = offset; k < offset + count; ++k) {
    const float increment = rateStreams ? StreamedIncrement(rate[k]) : fixedIncrement;
    level_ += rising ? increment : -increment;
    if (Reached(rising, target[k])) {
      Advance(k - offset);
      level_ = target[k];
      out_[k] = overallIn_[k] * level_;
      NextSegment();
      return;
    }
    out_[k] = overallIn_[k] * level_;
  }
  Advance(count);
}

void ug_envelope::FollowLevel(std::int32_t offset, std::int32_t count) {
  const float* level = levelPlugs_[std::clamp<std::int32_t>(currentSegment_, 0, 7)]->GetSamplePtr();
  for (std::int32_t k = offset; k < offset + count; ++k) out_[k] = level[k] * overallIn_[k];
  // Kept so that a release starts from the last level used. The index needs a count of at least 1,
  // which ProcessStaticGate ensures.
  level_ = level[offset + count - 1];
  Advance(count);
}

}  // namespace quillon
