#pragma once
// "Midi to CV": the usual front end of a synthesizer structure. Each voice's clone turns its notes
// into a gate (up three samples after the note), a 1 V per octave pitch (5 V at key 69), a
// velocity and an aftertouch voltage, with pitch bend slewed over 1/60 s and portamento.
// Threads: audio thread, except Open while the engine starts.

#include <cstdint>

#include "engine/module/SmoothedOutput.h"
#include "modules/control/ug_notesource.h"

namespace quillon {

class ug_midi_to_cv : public ug_notesource {
 public:
  ug_midi_to_cv();
  ug_base* Create() override { return new ug_midi_to_cv; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Resume() override;
  void HandleEvent(TimedEvent* event) override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  void SubProcess(std::int32_t offset, std::int32_t count) override;
  void OnNoteOn(std::int16_t key, std::int16_t velocity, std::int32_t tuning) override;
  void OnNoteOff(std::int16_t key, std::int16_t velocity) override;
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) override;
  void OnAftertouch(float pressure) override;
  void OnTuningChange(float pitch) override;
  void OnPitchBend(float bend) override;

  // Timed calls.
  void GateOn();
  void GateOff();

 private:
  void Run();
  void SetPitchStream(std::int64_t time);
  // Writes n samples of the gliding and bending pitch from `offset`.
  void RenderSlew(std::int32_t offset, std::int32_t n);

  std::int16_t bendRange_ = 2;
  std::int16_t portamentoRate_ = 0;
  std::int16_t autoGlide_ = 0;
  std::int32_t polyphonyDummy_ = 0;
  std::int32_t reserveDummy_ = 0;
  float voiceActive_ = 0.0f;
  float pitchTarget_ = 0.5f;
  float glideValue_ = 0.5f;
  float glideIncrement_ = 0.0f;
  float bendValue_ = 0.0f;
  float bendTarget_ = 0.0f;
  float bendIncrement_ = 0.0f;
  float lastBend_ = 0.0f;
  std::int64_t gateOnTime_ = -1;
  bool firstNote_ = true;
  float* gateOut_ = nullptr;
  float* pitch_ = nullptr;
  float* velocityOut_ = nullptr;
  float* aftertouchOut_ = nullptr;
  float* portamentoTime_ = nullptr;
  SmoothedOutput gate_{SmoothedOutput::kJump, 4};
  SmoothedOutput velocity_{SmoothedOutput::kCubic, 8};
  SmoothedOutput aftertouch_{SmoothedOutput::kLinear, 4};
};

}  // namespace quillon
