#pragma once
// The frequency analyser's drawing: a level grid (10 dB steps on faces taller than 100 pixels,
// else 20 dB), a frequency grid with labels (logarithmic: 10 Hz at the left edge, eleven octaves
// across; linear: 0 Hz to half the sample rate) and the spectrum from +5 dB at the top to -70 dB
// at the bottom. The spectra are read as they are, without a lock: the audio thread may be
// writing them, so a frame may mix two analyses. GUI thread.

#include <cstdint>
#include <string>

#include "platform/gfx/DC.h"

namespace quillon {

namespace skins {
class SkinInfo;
}

namespace spectrum_display {

inline constexpr std::int32_t kLinearValues = 1024;
inline constexpr std::int32_t kLinearDrawn = 512;
inline constexpr std::int32_t kLogValues = 528;
inline constexpr float kSilence = -100.0f;

enum class Axis { linear, logarithmic };

// "2k", "2.5k", "20k" above 999 Hz, else "500.0".
std::u16string FormatFrequency(double hertz);
// The column of `hertz` on the logarithmic axis of a face `w` wide.
std::int32_t LogColumn(std::int32_t w, double hertz);
// The level grid's step in dB.
inline std::int32_t LevelStep(std::int32_t h) { return h > 100 ? 10 : 20; }
// The first labelled frequency of the linear axis; 0 for a rate below 10 kHz (or none).
inline std::int32_t FirstLinearLabel(std::int32_t sampleRate) { return sampleRate / 10000 * 5000; }

struct Spectrum {
  const float* linear = nullptr;  // kLinearValues
  const float* log = nullptr;     // kLogValues
  std::int32_t sampleRate = 0;
};

void Paint(platform::DC& dc, std::int32_t w, std::int32_t h, skins::SkinInfo* skin, Axis axis,
           const Spectrum& spectrum);

}  // namespace spectrum_display
}  // namespace quillon
