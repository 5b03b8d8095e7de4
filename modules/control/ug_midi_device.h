#pragma once
// The base of modules with a MIDI input and a MIDI channel filter: every message that passes the
// filter reaches OnMidiData. Pins: "Channel" (0), "MIDI In" (1).
//
// Threads: audio thread.

#include <cstdint>
#include <span>

#include "engine/module/ModuleClass.h"

namespace quillon {

class ug_midi_device : public ug_base {
 public:
  // The "Channel" enum: "All" is -1, "1" to "16" are 0 to 15.
  static constexpr const char16_t* kChannelList = u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

  ug_base* Create() override { return new ug_midi_device; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void HandleEvent(TimedEvent* event) override;
  // A message that passed the channel filter, at `time`.
  virtual void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {}

  // Long messages (SysEx) and system messages always pass; the rest when `channel` is -1 or
  // matches the status byte's low nibble. An empty message never passes.
  static bool PassesChannel(std::int32_t channel, std::span<const std::uint8_t> message);
  // The bytes of a MIDI event (type UET_EVENT_MIDI).
  static std::span<const std::uint8_t> MidiBytes(const TimedEvent& event);

 protected:
  std::int16_t midiChannel_ = -1;
};

}  // namespace quillon
