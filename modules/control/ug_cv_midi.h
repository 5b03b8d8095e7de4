#pragma once
// "Trigger to MIDI": each rise of "Gate" above 0 V sends a note-on, each fall to 0 V or below the
// matching note-off, at the exact sample of the edge (several notes may start and end inside one
// block). The note comes from "Pitch" (1 V per octave with 5 V at key 69, nearest key; or
// 1 V per kHz), the velocity from "Velocity" (10 V is 127, never below 1); both are read at the
// edge. A note-off is [80+ch, the last note, 40]. ch is "Channel" when it is 1 to 16, else the
// first channel. Sleeps while the gate is not streaming.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "engine/module/PlugConnection.h"
#include "modules/signal/FreqScale.h"

namespace quillon {

// Key number of a pitch (volts / 10), limited to 0..127; 0 for a non-finite result.
std::int32_t PitchToMidiNote(float pitch, FreqScale scale);
// Note-on velocity of a level (volts / 10): trunc(level x 127), limited to 1..127 (NaN gives 1).
std::int32_t LevelToVelocity(float level);

class ug_cv_midi : public ug_base {
 public:
  ug_base* Create() override { return new ug_cv_midi; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process function while the gate streams.
  void ScanGate(std::int32_t offset, std::int32_t count);

 private:
  void SetGate(bool high);

  float* gate_ = nullptr;
  float* pitch_ = nullptr;
  float* velocity_ = nullptr;
  std::int16_t channel_ = 0;
  std::int16_t freqScale_ = 0;
  MidiOutputPin midiOut_;
  bool gateHigh_ = false;
  std::int32_t lastNote_ = 0;
};

}  // namespace quillon
