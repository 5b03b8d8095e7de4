/*
 * Turns each new target into a ramp kept as running differences, renders it call by call and then
 * settles into a constant. SetValueRamped computes the differences and clears isStatic_; Process
 * hands the samples to RenderRamp until that reports the target reached, then writes one more
 * block of the constant and stops writing. Open has to run first, because it supplies the pin and
 * the sample buffer that the rest uses.
 */
#include "engine/module/SmoothedOutput.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"
#include "engine/module/UPlug.h"
#include "engine/module/ug_base.h"

namespace quillon {

std::int32_t SmoothedOutput::BlockSize() const { return plug_->owner->AudioMaster()->BlockSize(); }

void SmoothedOutput::Open(UPlug* plug) {
  plug_ = plug;
  samples_ = plug->GetSamplePtr();
  staticCountdown_ = BlockSize();
  // With target_ and the new target both 0, the call below would return early and the jump to 0
  // would not be rendered.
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
  // The curve is value + d * (3t^2 - 2t^3) with t = i / m, stepped by its differences: from 0 to 1
  // over 4 samples it gives 0.15625, 0.5, 0.84375 and then the target.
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
  // A change within one sample needs no start; the one-off from RenderRamp covers it.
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
    staticCountdown_ = BlockSize();
  }
}

bool SmoothedOutput::RenderRamp(std::int32_t offset, std::int32_t count) {
  // Locals: the output buffer could alias the members, which would keep them in memory.
  float* out = samples_ + offset;
  float next = nextValue_, step = increment_, step2 = increment2_;
  const float step3 = increment3_;
  const std::int32_t n = std::min(count, rampRemaining_);
  for (std::int32_t i = 0; i < n; ++i) {
    out[i] = next;
    next += step;
    step += step2;
    step2 += step3;
  }
  rampRemaining_ -= n;
  nextValue_ = next;
  increment_ = step;
  increment2_ = step2;
  // If only the target itself is left, the next call starts with n = 0 and writes it as its first
  // sample.
  if (n == count) {
    value_ = nextValue_;
    return false;
  }
  // The last sample of the ramp is the target itself, and so is the rest of the call.
  rampRemaining_ = -1;
  nextValue_ = value_ = target_;
  std::fill(out + n, out + count, target_);
  plug_->TransmitState(plug_->owner->AudioMaster()->BlockStartClock() + offset + n, kStateOneOff);
  return true;
}

}  // namespace quillon
