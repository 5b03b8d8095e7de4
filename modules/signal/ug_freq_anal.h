#pragma once
// "Freq Analyser": collects 1024 samples of "Signal in", applies a Hann window, takes our own
// 1024-point real FFT and writes two decibel spectra straight into the panel control's buffers:
// 512 linearly spaced display bins, smoothed (3 old + new) / 4 across analyses, and 528 bands of
// 1/48 octave from 10 Hz over 11 octaves. Then it asks the GUI to redraw ("refr"). One run after
// each full buffer is skipped. Open sends the sample rate ("srte").
//
// The buffers live in the link the module's panel control shares with it (SpectrumLink.h), which
// the module holds, so they outlive it; a bench may hand in buffers of its own (SetOutputBuffers).
// They are written on the audio thread without a lock; a repaint may show a partly updated
// spectrum. Without a display buffer nothing is sent to the GUI; without a band buffer the bands
// are skipped. "Freq Scale" is the panel's choice only.
//
// Threads: construction, SetOutputBuffers and Open on the GUI thread while the graph is built;
// the rest on the audio thread. The analysis allocates nothing; it runs once per 1024 samples.

#include <array>
#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "engine/module/SpectrumLink.h"

namespace quillon {

class ug_freq_anal : public ug_base {
 public:
  static constexpr std::int32_t kFrame = 1024;
  static constexpr std::int32_t kDisplayBins = 512;
  static constexpr std::int32_t kBands = 528;

  ug_freq_anal();
  ug_base* Create() override { return new ug_freq_anal; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  // The display's link, when its document shares one.
  void OnDescription(const ModuleDescription& description) override;

  // `display` takes kDisplayBins floats, `bands` kBands; either may be null.
  void SetOutputBuffers(float* display, float* bands) {
    display_ = display;
    bands_ = bands;
  }

  // Process functions.
  void Capture(std::int32_t offset, std::int32_t count);
  void SkipOneRun(std::int32_t offset, std::int32_t count);

 private:
  void Analyse();
  void WriteBands();
  float Interpolate(float position) const;

  float* in_ = nullptr;
  std::int16_t freqScale_ = 0;
  float* display_ = nullptr;
  float* bands_ = nullptr;
  std::int32_t fill_ = 0;
  std::array<float, kFrame> captured_{};
  std::array<float, kFrame> window_{};
  std::array<float, kFrame> work_{};
  // mag[0 .. 512]; one zero beyond, read with weight 0 at the top bin.
  std::array<float, kFrame / 2 + 2> magnitude_{};
};

}  // namespace quillon
