#pragma once
// Turns a value that changes now and then into an audio output: the output moves to each new
// target at once, in a straight line or along a cubic curve flat at both ends, tells the driven
// modules when it starts (streaming) and stops (one-off at the sample the target is reached)
// changing, and after settling writes one block of the constant before it lets its module sleep.
// Embedded by value in control modules; their Open binds it, their process function calls
// Process. Audio thread once open; nothing here allocates.

#include <cstdint>

namespace quillon {

class UPlug;

class SmoothedOutput {
 public:
  enum Mode : std::int32_t { kJump = 0, kLinear = 1, kCubic = 2 };

  SmoothedOutput(std::int32_t mode, std::int32_t defaultRampSamples)
      : defaultRampSamples_(defaultRampSamples), mode_(mode) {}

  // Binds the output pin (its owner's engine gives the block length); the output starts as a
  // jump to 0.
  void Open(UPlug* plug);
  // From the owning module's Resume: a constant still being written restarts its block.
  void Resume();
  void SetValue(std::int64_t time, float value) {
    SetValueRamped(time, value, defaultRampSamples_);
  }
  // Moves to `target` over `rampSamples` samples (0 or less: at once). The same target again
  // while settled does nothing; a new one while ramping restarts from the current value.
  void SetValueRamped(std::int64_t time, float target, std::int32_t rampSamples);
  // Writes `count` samples from `offset`; clears `canSleep` while the output still changes or
  // its constant block is being written.
  void Process(std::int32_t offset, std::int32_t count, bool& canSleep);

  float Value() const { return value_; }
  bool IsStatic() const { return isStatic_; }

 private:
  // True when the target was reached inside these samples.
  bool RenderRamp(std::int32_t offset, std::int32_t count);
  std::int32_t BlockSize() const;

  float value_ = 0.0f;
  UPlug* plug_ = nullptr;
  std::int32_t defaultRampSamples_;
  std::int32_t mode_;
  std::int32_t staticCountdown_ = 0;
  float* samples_ = nullptr;
  bool isStatic_ = true;
  // Forward differences of the running ramp: three additions a sample.
  float increment_ = 0.0f;
  float increment2_ = 0.0f;
  float increment3_ = 0.0f;
  float nextValue_ = 0.0f;
  std::int32_t rampRemaining_ = 0;
  float target_ = 0.0f;
};

}  // namespace quillon
