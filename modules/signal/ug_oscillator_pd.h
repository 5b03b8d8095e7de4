#pragma once
// "Phase Dist Osc" (ug_oscillator_pd): a phase-distortion oscillator. One cycle of the shared
// cosine table ("QnOsc2Wave1G1", half amplitude) is read through the phase transfer of
// PhaseDistortion.h, whose breakpoints move with "Modulation Depth" (0 to 9.7 V count), giving
// saw, square, pulse, double sine and saw-pulse shapes or three resonant windowed cosines;
// "Wave2" (unless None) takes every other cycle. A one-pole tracker near 7 Hz takes the mean off
// the output. Pitch follows the oscillators' law (OscTables.h), 1 V per octave or 1 V per kHz; an
// increment above the cosine table's high bound (about 0.445 of the rate) gives silence until the
// pitch falls again. Wave values outside the lists count as None; with no wave left the module
// is silent. The output streams for the module's whole life: it never sleeps.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "modules/signal/OscTables.h"
#include "modules/signal/PhaseDistortion.h"

namespace quillon {

class ug_oscillator_pd : public ug_base {
 public:
  enum Pin : std::int32_t { kPitch, kDepth, kOut, kWave1, kWave2, kFreqScale };

  ug_base* Create() override { return new ug_oscillator_pd; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process functions.
  template <bool PitchStreams>
  void Render(std::int32_t offset, std::int32_t count);
  void ProcessSilence(std::int32_t offset, std::int32_t count);
  void ProcessSilenceTracking(std::int32_t offset, std::int32_t count);

 private:
  // The pitch law; follows whether the increment is beyond the cosine table.
  std::uint32_t PitchToIncrement(float pitch);
  void ChooseProcess();

  SharedTable pitchLookup_;
  const float* pitchTable_ = nullptr;
  WaveFamily cosineFamily_;
  const float* cosine_ = nullptr;
  std::uint32_t highBound_ = 0;

  PdShaper shaper_;
  std::uint32_t phase_ = 0;
  std::uint32_t staticIncrement_ = 0;
  bool silent_ = false;
  float dc_ = 0.0f;
  float dcCoefficient_ = 0.0f;

  // Pins.
  float* pitch_ = nullptr;
  float* depth_ = nullptr;
  float* out_ = nullptr;
  std::int16_t wave1_ = kPdSaw;
  std::int16_t wave2_ = kPdSaw;
  std::int16_t freqScale_ = 0;
};

}  // namespace quillon
