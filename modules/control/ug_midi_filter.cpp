/*
 * Forwards MIDI messages unchanged when they lie within channel, note and velocity limits. The
 * pins are bound to the fields of bounds_, which OnMidiData passes with each message to
 * MidiFilterPasses, a function without state of its own; a passing message is sent at its original
 * time.
 */
#include "modules/control/ug_midi_filter.h"
#include "engine/midi/MidiStatus.h"

namespace quillon {
namespace {

bool Inside(std::int32_t value, std::int16_t lo, std::int16_t hi) {
  // Both ends are included; with lo above hi, such as 80 and 40, nothing passes.
  return value >= lo && value <= hi;
}

}  // namespace

QUILLON_REGISTER_MODULE(ug_midi_filter, u"MIDI Filter", 492, 292, ModuleFlag::onStructure);

// No "Channel" pin: the base's channel filter stays at all channels.
void ug_midi_filter::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In").Notes(u"MIDI Input Plug");
  pins.MidiOut(u"MIDI Out", &midiOut_).Notes(u"MIDI Output Plug");
  const auto bound = [&pins](const char16_t* name, std::int16_t* value, const char16_t* byDefault,
                             const char16_t* range, const char16_t* notes) {
    pins.EnumIn(name, value)
        .Default(byDefault)
        .List(range)
        .Flags(PinFlag::audioInputMark)
        .Notes(notes);
  };
  bound(u"Channel Lo", &bounds_.channelLo, u"1", u"range 1,16", u"MIDI Channel Low");
  bound(u"Channel Hi", &bounds_.channelHi, u"16", u"range 1,16", u"MIDI Channel Hi");
  bound(u"Note Lo", &bounds_.noteLo, u"0", u"range 0,127", u"Note Low");
  bound(u"Note Hi", &bounds_.noteHi, u"127", u"range 0,127", u"Note Hi");
  bound(u"Velocity Lo", &bounds_.velocityLo, u"0", u"range 0,127", u"Velocity Low");
  bound(u"Velocity Hi", &bounds_.velocityHi, u"127", u"range 0,127", u"Velocity Hi");
}

bool MidiFilterPasses(const MidiFilterBounds& b, std::span<const std::uint8_t> message) {
  if (message.empty() || message[0] < midi::kStatusBit) return false;  // no running status on pins
  const std::int32_t status = message[0];
  // System messages have no channel, so they leave before the low nibble is read: 0xF8 would
  // otherwise count as channel 9.
  if (status >= midi::kSystem) return true;
  // The limits run from 1 to 16, the nibble from 0 to 15.
  const std::int32_t channel = (status & 0x0F) + 1;
  if (!Inside(channel, b.channelLo, b.channelHi)) return false;
  const std::int32_t key = message.size() > 1 ? message[1] & 0x7F : 0;
  const std::int32_t velocity = message.size() > 2 ? message[2] & 0x7F : 0;
  switch (status & midi::kKindMask) {
    case midi::kNoteOff:
      // Velocity is not tested, so a release velocity outside the limits cannot leave a note
      // sounding.
      return Inside(key, b.noteLo, b.noteHi);
    case midi::kNoteOn:
      // A note-on with velocity 0 means note-off in MIDI, so it passes even with Velocity Lo at
      // 20.
      if (velocity != 0 && !Inside(velocity, b.velocityLo, b.velocityHi)) return false;
      return Inside(key, b.noteLo, b.noteHi);
    default:
      return true;
  }
}

void ug_midi_filter::OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) {
  if (MidiFilterPasses(bounds_, message))
    midiOut_.Send(time, message.data(), static_cast<std::int32_t>(message.size()));
}

}  // namespace quillon
