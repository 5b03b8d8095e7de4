#pragma once
// The spectra a "Freq Analyser" module shares with its panel display: the module writes them on
// the audio thread after each analysis, the display reads them on the GUI thread to paint. They
// are plain floats, written and read without a lock, so a repaint may show a partly updated
// spectrum. The link owns them, so they live as long as the longer-lived of the two sides.
//
// Threads: made on the GUI thread; Linear and Bands are written only by the audio thread once
// the module runs, and read by the GUI thread.

#include <array>
#include <cstdint>

#include "engine/module/ModuleLink.h"

namespace quillon {

class SpectrumLink : public ModuleLink {
 public:
  // The linear display values (the analyser writes the first half) and the 1/48-octave bands.
  static constexpr std::int32_t kLinearValues = 1024;
  static constexpr std::int32_t kBands = 528;

  // Both spectra start at `silence` (dB).
  explicit SpectrumLink(float silence) {
    linear_.fill(silence);
    bands_.fill(silence);
  }

  float* Linear() { return linear_.data(); }
  float* Bands() { return bands_.data(); }

 private:
  std::array<float, kLinearValues> linear_{};
  std::array<float, kBands> bands_{};
};

}  // namespace quillon
