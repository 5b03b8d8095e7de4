#pragma once
// The inputs that a structure's voice-control pins (Voice/Active, Voice/VirtualVoiceId,
// Voice/Gate) drive, grouped by voice: a value for one voice goes straight to that voice's
// modules instead of visiting the modules of every voice. Built on the GUI thread once the voices
// are opened (their ids assigned); read on the audio thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/module/UPlug.h"

namespace quillon {

class VoicePinTargets {
 public:
  // Groups the per-voice inputs wired to each of `pins` by voice id, 0 to voiceCount - 1, in
  // wiring order.
  void Build(const std::vector<UPlug*>& pins, std::int32_t voiceCount);
  // Whether targets of `pins[pin]` in `voice` are known; they are when the pins are the ones
  // built for.
  bool Covers(std::size_t pinCount, std::size_t pin, std::int32_t voice) const {
    return pinCount == pinCount_ && voice >= 0 && voice < voiceCount_ && pin < pinCount_;
  }
  std::span<const DrivenInput> Of(std::size_t pin, std::int32_t voice) const;

 private:
  std::size_t pinCount_ = 0;
  std::int32_t voiceCount_ = 0;
  std::vector<DrivenInput> targets_;
  // Start of each (pin, voice) group in targets_, pin-major; one more entry ends the last group.
  std::vector<std::uint32_t> starts_;
};

}  // namespace quillon
