/*
 * Separates MIDI events from the others and passes the bytes that meet the channel test to the
 * virtual OnMidiData. Open leaves the module asleep, so a derived class that must render sets its
 * own process function after calling it.
 */
#include "modules/control/ug_midi_device.h"
#include "engine/midi/MidiStatus.h"

#include <algorithm>

namespace quillon {

void ug_midi_device::ListInterface(PinList& pins) {
  pins.EnumIn(u"Channel", &midiChannel_)
      .List(kChannelList)
      .Default(u"-1")
      .Notes(u"MIDI Channel")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
  pins.MidiIn(u"MIDI In").Default(u"0");
}

std::int32_t ug_midi_device::Open() {
  SetProcessFunction(&ug_base::SleepProcess);
  return ug_base::Open();
}

void ug_midi_device::HandleEvent(TimedEvent* event) {
  if (event->type != UET_EVENT_MIDI) {
    ug_base::HandleEvent(event);
    return;
  }
  const std::span<const std::uint8_t> message = MidiBytes(*event);
  if (PassesChannel(midiChannel_, message)) OnMidiData(event->time, message);
}

bool ug_midi_device::PassesChannel(std::int32_t channel, std::span<const std::uint8_t> message) {
  if (message.empty()) return false;
  if (message.size() > 4 || message[0] >= midi::kSystem || channel == -1) return true;
  // Channels count from 0: status 0x93 matches 3, listed as "4".
  return (message[0] & 0x0F) == channel;
}

std::span<const std::uint8_t> ug_midi_device::MidiBytes(const TimedEvent& event) {
  const auto* bytes = static_cast<const std::uint8_t*>(event.PayloadBytes());
  // Without a payload the span is empty, which PassesChannel rejects.
  if (!bytes) return {};
  // A negative length becomes 0 before the cast could turn it into a huge size.
  return {bytes, static_cast<std::size_t>(std::max(event.parm2, 0))};
}

}  // namespace quillon
