#pragma once
// The per-pin filters of the oversampler's boundary modules: an elliptic IIR cascade of up to
// five biquads in single precision (direct form II), and the history of a FIR filter, a ring of
// a power-of-two length read newest sample first. ShiftSteadyState runs on the audio thread too. Sized when the modules open (GUI thread);
// Process, Push and Dot run on the audio thread and allocate nothing.

#include <cstdint>
#include <vector>

#include "engine/oversampler/EllipticLowPass.h"

namespace quillon {

class IirCascade {
 public:
  static constexpr std::int32_t kMaxStages = 5;

  // The stages' coefficients (beyond kMaxStages dropped), the states cleared.
  void SetCoefficients(const std::vector<BiquadCoefficients>& stages);
  float Process(float x) {
    for (std::int32_t i = 0; i < count_; ++i) {
      Stage& s = stages_[i];
      const float w = x - s.a1 * s.w1 - s.a2 * s.w2;
      x = s.b0 * w + s.b1 * s.w1 + s.b2 * s.w2;
      s.w2 = s.w1;
      s.w1 = w;
    }
    return x;
  }
  std::int32_t StageCount() const { return count_; }
  // Moves the states by those a constant input `dc` settles on (subtracted; added back with -dc):
  // the cascade then runs on the distance from `dc`, whose rest is exactly 0, so that a held value
  // comes out exact however many digits the stages' own steady states lose in single precision.
  void ShiftSteadyState(double dc);

 private:
  struct Stage {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float w1 = 0, w2 = 0;
  };
  Stage stages_[kMaxStages];
  std::int32_t count_ = 0;
};

class FirHistory {
 public:
  // Room for at least `length` samples, all zero.
  void Reset(std::int32_t length);
  void Push(float x) {
    index_ = (index_ + 1) & mask_;
    ring_[index_] = x;
  }
  // sum over k < n of taps[k] x (the sample pushed k pushes ago).
  float Dot(const float* taps, std::int32_t n) const {
    float sum = 0.0f;
    for (std::int32_t k = 0; k < n; ++k) sum += taps[k] * ring_[(index_ - k) & mask_];
    return sum;
  }

 private:
  std::vector<float> ring_;
  std::uint32_t index_ = 0;
  std::uint32_t mask_ = 0;
};

}  // namespace quillon
