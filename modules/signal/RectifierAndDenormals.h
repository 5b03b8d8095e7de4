#pragma once
// "Rectifier", "Denormal Detector" and "Denormal Cleaner": one-in-one-out modules that act on the
// bits of each single-precision sample, so they behave the same whether or not the audio thread
// flushes denormals.

#include <bit>
#include <cstdint>

#include "modules/signal/ug_generic_1_1.h"

namespace quillon {

inline constexpr std::uint32_t kSignBit = 0x80000000u;
inline constexpr std::uint32_t kExponentBits = 0x7F800000u;

// The sign bit cleared: -0 gives +0, a NaN stays a NaN.
inline float RectifySample(float x) {
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) & ~kSignBit);
}
// 5.0 (50 V) for a subnormal (exponent field 0, fraction not 0), else 0.
inline float DetectDenormal(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  return (bits & kExponentBits) == 0 && (bits & ~(kSignBit | kExponentBits)) != 0 ? 5.0f : 0.0f;
}
// +0 for every sample whose exponent field is 0 (subnormals and both zeros); others unchanged.
inline float CleanDenormal(float x) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
  return (bits & kExponentBits) == 0 ? std::bit_cast<float>(std::uint32_t{0}) : x;
}

class ug_rectifier : public ug_sample_map<ug_rectifier, RectifySample> {};
class ug_denormal_detect : public ug_sample_map<ug_denormal_detect, DetectDenormal> {};
class ug_denormal_stop : public ug_sample_map<ug_denormal_stop, CleanDenormal> {};

}  // namespace quillon
