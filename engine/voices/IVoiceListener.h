#pragma once
// Told of every note start on a voice of a structure whose voices are driven by a module that is
// not a MIDI note source: the structure's DSP patch manager implements it and sends the per-voice
// parameter values to the voice (advancing the Voice/Trigger parameters on a retrigger).
// Audio thread.

#include <cstdint>

namespace quillon {

class IVoiceListener {
 public:
  virtual ~IVoiceListener() = default;
  virtual void SendVoiceParameters(std::int64_t time, std::int32_t key, bool retrigger) = 0;
};

}  // namespace quillon
