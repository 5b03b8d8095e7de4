/*
 * Splits a MIDI message into the fields a monitor prints and writes parts of it as text. The
 * constructor does all the decoding and the append methods only read its results. The bytes are
 * viewed, not copied, so they must outlive the object.
 */
#include "modules/control/MonitoredMidi.h"

#include <algorithm>

#include "engine/events/TimedEvent.h"
#include "engine/midi/MidiControllers.h"
#include "engine/midi/MidiStatus.h"

namespace quillon {
namespace {
constexpr std::size_t kSysexShown = 10;
constexpr std::size_t kNameShown = 20;
}  // namespace

MonitoredMidi::MonitoredMidi(std::span<const std::uint8_t> message) : bytes(message) {
  if (bytes.size() > 0) b0 = bytes[0];
  if (bytes.size() > 1) b1 = bytes[1];
  if (bytes.size() > 2) b2 = bytes[2];
  d1 = b1 & 0x7F;
  d2 = b2 & 0x7F;
  kind = b0 & midi::kKindMask;
  // b0 keeps the status as received: 0x90 0x3C 0x00 has b0 0x90 but the kind of a note-off. A
  // note-on cut off before its velocity counts the same way.
  if (kind == midi::kNoteOn && d2 == 0) kind = midi::kNoteOff;
}

std::span<const std::uint8_t> MonitoredMidi::BytesOf(const TimedEvent& event) {
  const auto* data = static_cast<const std::uint8_t*>(event.PayloadBytes());
  if (!data || event.parm2 <= 0) return {};
  return {data, static_cast<std::size_t>(event.parm2)};
}

void MonitoredMidi::AppendSysex(ConsoleText& text) const {
  text << "SYSEX";
  for (std::size_t i = 0; i < std::min(bytes.size(), kSysexShown); ++i) (text << ' ').Hex(bytes[i]);
  if (bytes.size() > kSysexShown) text << "...";
}

void MonitoredMidi::AppendControllerName(ConsoleText& text, bool fromDash) const {
  std::u16string_view name = ControllerNames()[d1];
  const std::size_t dash = name.find(u'-');
  if (dash == std::u16string_view::npos) {
    // The shared table names an unnamed number by the number alone ("3").
    (text << "CC").Int(d1, 3);
    return;
  }
  // Cut before the length limit is applied, so the 20 characters count from the dash.
  if (fromDash) name.remove_prefix(dash);
  text << name.substr(0, kNameShown);
}

}  // namespace quillon
