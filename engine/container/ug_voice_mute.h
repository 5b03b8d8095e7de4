#pragma once
// "QN Voice Mute", the engine's own: the voice set-up puts one where a voice's signal leaves the
// voice for a module that is not per voice. In "Mode" 1 (set by the voice set-up under a note
// source that asks for it, "Midi to CV" among them) a Voice/Active of 0 or less fades the voice
// out over 2 ms, after which the output is a static 0, so that the voice monitor frees the voice
// and a note waiting for it starts; an Active above 0 opens it again at once. In "Mode" 0, and
// while open, the signal passes unchanged with its stream state. A project's own module library
// of the same id is used in its place.
//
// Pins: "Signal In" (0), "Voice/Active" (1, fed by the voice list), "Signal Out" (2), "Mode" (3).
// Threads: construction and Open while the graph is built; the rest on the audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_voice_mute : public ug_base {
 public:
  static constexpr float kFadeSeconds = 0.002f;

  ug_base* Create() override { return new ug_voice_mute; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Resume() override;
  void OnPlugStateChange(std::int64_t time, UPlug*, std::int32_t) override;

 private:
  // Picks the process function and the output's stream state from the mode, Active and the input.
  void Choose(std::int64_t time);
  void Pass(std::int32_t offset, std::int32_t count);
  void PassStatic(std::int32_t offset, std::int32_t count);
  void Fade(std::int32_t offset, std::int32_t count);
  void Silent(std::int32_t offset, std::int32_t count);

  float* in_ = nullptr;
  float* out_ = nullptr;
  float active_ = 1.0f;
  std::int16_t mode_ = 0;
  enum Gate { kOpen, kFading, kClosed };
  Gate gate_ = kOpen;
  std::int32_t fadePosition_ = 0;  // samples of the fade done
};

}  // namespace quillon
