#pragma once
// The sample rates the engine runs at: from 8 kHz, the lowest that audio devices and hosts offer,
// to 768 kHz (16 x 48 kHz), the highest. Its modules are made for audio rates: far below, a
// period of a second is shorter than a sample; far above, a delay line's 10 s outgrow memory.
// The plug-in refuses a host's rate outside the range, and the offline host offers none.

namespace quillon {

inline constexpr double kLowestSampleRate = 8000.0;
inline constexpr double kHighestSampleRate = 768000.0;

// False for NaN too.
constexpr bool IsEngineSampleRate(double rate) {
  return rate >= kLowestSampleRate && rate <= kHighestSampleRate;
}

}  // namespace quillon
