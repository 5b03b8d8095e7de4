#include "modules/control/MidiPorts.h"

#include <algorithm>

namespace quillon {

QUILLON_REGISTER_MODULE(ug_midi_in, u"MIDI In", 416, 292, ModuleFlag::onStructure);
QUILLON_REGISTER_MODULE(ug_midi_out, u"MIDI Out", 430, 292, ModuleFlag::onStructure);

void ug_midi_in::ListInterface(PinList& pins) { pins.MidiOut(u"MIDI Data", &midiOut_); }

bool ug_midi_in::QueueMidi(std::int64_t time, const std::uint8_t* bytes, std::int32_t length) {
  return queue_.Write(time, bytes, length);
}

void ug_midi_in::Process(std::int32_t offset, std::int32_t count) {
  SendDue(Clock() + count);
  ug_base::Process(offset, count);
}

void ug_midi_in::SendDue(std::int64_t end) {
  std::int64_t sent = Clock();
  while (!queue_.IsEmpty()) {
    const std::int64_t t = std::max(queue_.PeekTime(), sent);
    if (t >= end) return;
    TimedMidiFifo::Record record;
    const std::int32_t skip = queue_.Read(record);
    if (skip == 0) return;  // the queue found no whole record and emptied itself
    midiOut_.Send(t, record.first, record.firstSize, record.second, record.secondSize);
    queue_.Advance(skip);
    sent = t;
  }
}

// The port's messages come as events, which the base drops: nothing leaves the plug-in here.
void ug_midi_out::ListInterface(PinList& pins) { pins.MidiIn(u"MIDI In").Default(u"0"); }

}  // namespace quillon
