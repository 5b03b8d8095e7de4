/*
 * Runs an envelope as a chain of segment functions and moves along it at gate edges and ramp ends.
 * The process function splits the range at edges if the gate streams, then calls segmentFunction_
 * until the clock has covered it. At a ramp end or gate change NextSegment picks the segment, and
 * the derived class's SetupSegment installs its functions. Segment functions report progress only
 * through the module clock, so each must advance it by exactly the samples it finished.
 */
#include "modules/signal/ug_envelope_base.h"

#include <algorithm>
#include <cmath>

namespace quillon {

ug_envelope_base::ug_envelope_base() {
  SetProcessFunction(&ug_envelope_base::ProcessStaticGate);
  // Gives the pointer a valid target until Open installs a hold.
  SetSegmentFunction(&ug_envelope_base::AdvanceClock);
}

std::int32_t ug_envelope_base::Open() {
  ug_base::Open();  // binds the sample pointers of the output, gate and overall-level pins
  currentSegment_ = endSegment_;
  increment_ = 0.0f;
  // Found by name because derived modules place these pins at different positions; their pin lists
  // must use these three names.
  outIndex_ = GetPlugByName(u"Signal Out")->index;
  gateIndex_ = GetPlugByName(u"Gate")->index;
  overallIndex_ = GetPlugByName(u"Overall Level")->index;
  // Idle at the end, holding 0. Inputs are read once their values arrive, not while opening.
  level_ = target_ = overall_ = 0.0f;
  SetProcessFunction(&ug_envelope_base::ProcessStaticGate);
  SetSegmentFunction(&ug_envelope_base::HoldStatic);
  ResetStaticCountdown();
  AnnounceOutput(true);
  return 0;
}

void ug_envelope_base::Resume() {
  ug_base::Resume();
  currentSegment_ = endSegment_;
  level_ = 0.0f;
  increment_ = 0.0f;
  gateState_ = false;
  Wake();
  SetupSegment();  // the output follows the level just cleared, also when no note restarts it
  AddTimedCall<&ug_envelope_base::CheckGate>(Clock());
}

// Runs the present gate value through the edge test, where a high gate starts a note only if the
// last one was released.
void ug_envelope_base::CheckGate() { OnGateChange(GatePlug()->GetValue()); }

// The exponent comes to 10 x rate - 6.6667. A rate of 0.5 (5 V) gives 2^-1.6667 = 0.315 s, about
// 13890 samples at 44100 Hz, so roughly 0.000072 per sample; each further volt doubles the time.
float ug_envelope_base::RateToIncrement(float rate) const {
  const long double e =
      (static_cast<long double>(rate) * 10.0L * 12000.0L * static_cast<long double>(0.1f) -
       8000.0L) *
      static_cast<long double>(0.00083333335f);
  return static_cast<float>(1.0L / (std::exp2(e) * static_cast<long double>(SampleRate())));
}

void ug_envelope_base::NextSegment() {
  increment_ = 0.0f;
  // With sustain 1 and end 2, segment 0 leads to 1. When 1 is finished, a high gate leaves
  // increment_ at 0, which means hold, and a low gate leads to 2.
  if (currentSegment_ < endSegment_ &&
      (currentSegment_ != sustainSegment_ || !(GatePlug()->GetValue() > 0.0f))) {
    ++currentSegment_;
    increment_ = 1.0f;  // moving; SetupSegment sets the real increment
  }
  if (!Streams(GatePlug())) SetProcessFunction(&ug_envelope_base::ProcessStaticGate);
  SetupSegment();
}

void ug_envelope_base::OnGateChange(float gate) {
  const bool high = gate > 0.0f;
  if (high == gateState_) return;
  gateState_ = high;
  if (high) {
    if (!released_) return;
    released_ = false;
    // NextSegment's increment turns -1 into segment 0. The level is not cleared, so a new note
    // starts from wherever the old one was.
    currentSegment_ = -1;
    NextSegment();
    return;
  }
  if (released_) return;
  released_ = true;
  // A release outside the sustain segment jumps to the end segment: with sustain 2 and end 4,
  // segment 1 goes straight to 4, while segment 2 goes on through 3.
  if (currentSegment_ != sustainSegment_ || sustainSegment_ >= endSegment_)
    currentSegment_ = static_cast<std::int16_t>(endSegment_ - 1);
  NextSegment();
}

void ug_envelope_base::PrepareRamp(const UPlug* ratePlug) {
  PrepareRampAt(RateToIncrement(ratePlug ? ratePlug->GetValue() : 0.0f));
}

void ug_envelope_base::PrepareRampAt(float rate) {
  const float distance = target_ - level_;
  if (rate > 0.0f && std::isfinite(rate)) {
    increment_ = distance < 0.0f ? -rate : rate;
    const float n = distance / increment_;
    // The count is truncated, at least 1 and capped to fit the integer. From 0 to 0.3 at 0.125 per
    // sample n is 2.4, so the ramp takes 2 samples and the second is set to the target.
    samplesLeft_ = std::max(std::isfinite(n) ? static_cast<std::int32_t>(std::min(n, 2e9f)) : 0, 1);
  } else {
    // A rate beyond the law's range: one sample, as a ramp over no distance. The increment stays
    // non-zero, since zero marks a hold.
    increment_ = distance != 0.0f ? distance : 1.0f;
    samplesLeft_ = 1;
  }
  overall_ = OverallPlug()->GetValue();
  // Multiplying the steady overall level in once leaves RampStatic a single addition per sample.
  overallIncrement_ = overall_ * increment_;
  overallLevel_ = overall_ * level_;
}

void ug_envelope_base::AnnounceOutput(bool holdingStatic) {
  Plug(outIndex_)->TransmitState(Clock(), holdingStatic ? kStateOneOff : kStateStreaming);
}

void ug_envelope_base::ProcessStaticGate(std::int32_t offset, std::int32_t count) {
  const std::int64_t end = Clock() + count;
  while (count > 0) {
    (this->*segmentFunction_)(offset, count);
    // If a ramp ends 40 samples into a call of 96, the rest is 56 and the loop goes on at offset +
    // 40. A function that finished nothing has set up the next segment, which then gets the same
    // range.
    const auto rest = static_cast<std::int32_t>(end - Clock());
    offset += count - rest;
    count = rest;
  }
}

void ug_envelope_base::ProcessStreamingGate(std::int32_t offset, std::int32_t count) {
  const std::int32_t end = offset + count;
  for (std::int32_t k = offset; k < end;) {
    std::int32_t j = k;
    while (j < end && (gate_[j] > 0.0f) == gateState_) ++j;
    if (j > k) ProcessStaticGate(k, j - k);
    if (j == end) break;
    // This flips gateState_, so the next pass accepts sample j and moves on; without the flip the
    // loop would not end.
    OnGateChange(gate_[j]);
    k = j;
  }
}

std::int32_t ug_envelope_base::TakeRampSamples(std::int32_t count) {
  // An ended ramp stays installed until this next call, so its last sample is written before
  // NextSegment changes target_ and overall_.
  if (samplesLeft_ == 0) {
    NextSegment();
    return 0;
  }
  const std::int32_t m = std::min(count, samplesLeft_);
  samplesLeft_ -= m;
  Advance(m);
  return m;
}

void ug_envelope_base::RampStatic(std::int32_t offset, std::int32_t count) {
  const std::int32_t m = TakeRampSamples(count);
  if (m == 0) return;
  level_ += increment_ * static_cast<float>(m);
  float v = overallLevel_;
  for (std::int32_t k = offset; k < offset + m; ++k) out_[k] = v += overallIncrement_;
  overallLevel_ = v;
  if (samplesLeft_ == 0) {
    // Puts the last sample exactly on the target, removing truncation and rounding errors before
    // the next segment starts from level_.
    level_ = target_;
    out_[offset + m - 1] = overallLevel_ = overall_ * target_;
  }
}

void ug_envelope_base::RampStreamingOverall(std::int32_t offset, std::int32_t count) {
  const std::int32_t m = TakeRampSamples(count);
  for (std::int32_t k = offset; k < offset + m; ++k)
    out_[k] = overallIn_[k] * (level_ += increment_);
  if (m > 0 && samplesLeft_ == 0) {
    level_ = target_;
    out_[offset + m - 1] = overallIn_[offset + m - 1] * target_;
  }
}

void ug_envelope_base::HoldStreamingOverall(std::int32_t offset, std::int32_t count) {
  for (std::int32_t k = offset; k < offset + count; ++k) out_[k] = overallIn_[k] * level_;
  Advance(count);
}

void ug_envelope_base::HoldStatic(std::int32_t offset, std::int32_t count) {
  std::fill(out_ + offset, out_ + offset + count, overall_ * level_);
  Advance(count);
  if (!CountDownStatic(count)) return;
  // A streaming gate keeps the module awake to see the next edge; only the clock then moves, as
  // the constant is already written.
  if (!Streams(GatePlug())) SetProcessFunction(&ug_base::SleepProcess);
  SetSegmentFunction(&ug_envelope_base::AdvanceClock);
}

void ug_envelope_base::AdvanceClock(std::int32_t, std::int32_t count) { Advance(count); }

}  // namespace quillon
