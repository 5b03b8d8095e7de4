#pragma once
// "MIDI Filter": passes MIDI from "MIDI In" to "MIDI Out" unchanged, at its own time, unless its
// channel (1 to 16 here), its note number or its note-on velocity lies outside the bounds; all
// bounds inclusive, and Lo above Hi drops every message of that kind. System messages (SysEx of
// any length too) always pass; a velocity-0 note-on is never dropped by the velocity bounds, so
// the end of a note that passed is not lost through them. Bytes without a status byte are dropped.
//
// Threads: audio thread.

#include <cstdint>
#include <span>

#include "engine/module/PlugConnection.h"
#include "modules/control/ug_midi_device.h"

namespace quillon {

struct MidiFilterBounds {
  std::int16_t channelLo = 1, channelHi = 16;
  std::int16_t noteLo = 0, noteHi = 127;
  std::int16_t velocityLo = 0, velocityHi = 127;
};

// Whether the message passes; missing data bytes count as 0.
bool MidiFilterPasses(const MidiFilterBounds& bounds, std::span<const std::uint8_t> message);

class ug_midi_filter : public ug_midi_device {
 public:
  ug_base* Create() override { return new ug_midi_filter; }
  void ListInterface(PinList& pins) override;
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) override;

 private:
  MidiOutputPin midiOut_;
  MidiFilterBounds bounds_;
};

}  // namespace quillon
