/*
 * Writes a control value into an output pin's buffer, either held constant or ramping to a new
 * target. SetValueRamped turns the distance into per-sample increments, and Process spends them
 * block by block through RenderRamp. Once the target is reached, a countdown of one block keeps
 * writing the constant, after which the buffer is left alone and the caller may sleep. Open must
 * come first, since it supplies the plug and its samples.
 */
#include "engine/SmoothedOutput.h"

#include <algorithm>

#include "engine/IQnAudioMaster.h"
#include "engine/UPlug.h"
#include "engine/ug_base.h"

namespace quillon {

std::int32_t SmoothedOutput::BlockSize() const { return plug_->owner->AudioMaster()->BlockSize(); }

void SmoothedOutput::Open(UPlug* plug) {
  plug_ = plug;
  samples_ = plug->GetSamplePtr();
  staticCountdown_ = BlockSize();
  // Any target other than the 0 set next, so that the call is not dismissed as no change.
  target_ = 1.0f;
  SetValueRamped(0, 0.0f, 0);
}

void SmoothedOutput::Resume() {
  if (staticCountdown_ > 0) staticCountdown_ = BlockSize();
}

void SmoothedOutput::SetValueRamped(std::int64_t time, float target, std::int32_t rampSamples) {
  if (target == target_ && isStatic_) return;
  const std::int32_t mode = rampSamples <= 0 ? kJump : mode_;
  if (mode != kJump && mode != kLinear && mode != kCubic) return;
  isStatic_ = false;
  target_ = target;
  // Forward differences of d * (3x^2 - 2x^3) with x = step / m, which starts and ends gently. For
  // m = 4 and d = 1 the first two steps are 10/64 and 22/64, so the second sample stands at 0.5.
  if (mode == kCubic) {
    const float m = static_cast<float>(rampSamples);
    const float d = target - value_;
    const float o = 1.0f / (m * m * m);
    const float cubic = -12.0f * d * o;
    const float square = 6.0f * (m - 2.0f) * d * o;
    const float linear = (3.0f * m - 2.0f) * d * o;
    increment3_ = cubic;
    nextValue_ = value_ + linear;
    increment2_ = cubic + square;
    increment_ = square + linear;
    rampRemaining_ = rampSamples - 1;
  } else {
    const std::int32_t length = mode == kJump ? 1 : rampSamples;
    increment2_ = increment3_ = 0.0f;
    increment_ = (target - value_) / static_cast<float>(length);
    nextValue_ = value_ + increment_;
    rampRemaining_ = length - 1;
  }
  if (rampSamples >= 2) plug_->TransmitState(time, kStateStreaming);
}

void SmoothedOutput::Process(std::int32_t offset, std::int32_t count, bool& canSleep) {
  if (isStatic_) {
    if (staticCountdown_ <= 0) return;
    std::fill_n(samples_ + offset, std::min(staticCountdown_, count), value_);
    staticCountdown_ -= count;
    canSleep = false;
    return;
  }
  canSleep = false;
  if (RenderRamp(offset, count)) {
    isStatic_ = true;
    // The part of the buffer before the ramp's end still holds ramp values, so one more block of
    // the constant is due.
    staticCountdown_ = BlockSize();
  }
}

bool SmoothedOutput::RenderRamp(std::int32_t offset, std::int32_t count) {
  float* out = samples_ + offset;
  for (std::int32_t i = 0; i < count; ++i) {
    out[i] = nextValue_;
    if (--rampRemaining_ < 0) {
      // The last sample is the target itself, so rounding in the increments leaves no residue.
      nextValue_ = value_ = target_;
      std::fill(out + i, out + count, target_);
      plug_->TransmitState(plug_->owner->AudioMaster()->BlockStartClock() + offset + i,
                           kStateOneOff);
      return true;
    }
    nextValue_ += increment_;
    increment_ += increment2_;
    increment2_ += increment3_;
  }
  value_ = nextValue_;
  return false;
}

}  // namespace quillon
