#pragma once
// A MIDI message as the two monitors read it: the first three bytes (0 where the message is
// shorter), the data bytes masked to 7 bits, the kind (status high nibble, a note-on of velocity
// 0 counting as a note-off), and its SysEx dump (at most the first ten bytes). Reads only the
// bytes the message has. Any thread; allocates nothing.

#include <cstdint>
#include <span>

#include "modules/control/ConsoleText.h"

namespace quillon {

struct TimedEvent;

struct MonitoredMidi {
  explicit MonitoredMidi(std::span<const std::uint8_t> message);
  // The bytes of a MIDI event (type 103).
  static std::span<const std::uint8_t> BytesOf(const TimedEvent& event);

  std::span<const std::uint8_t> bytes;
  std::uint32_t b0 = 0, b1 = 0, b2 = 0;
  std::uint32_t d1 = 0, d2 = 0;
  std::uint32_t kind = 0;

  // "SYSEX", " " and each of the first ten bytes in hex, "..." when there are more.
  void AppendSysex(ConsoleText& text) const;
  // The name of controller d1, at most 20 characters: "7 - Volume" for a named one, "CC" and
  // the number right-aligned in 3 for the others ("CC  3"). `fromDash` keeps the name from its
  // first "-" on ("- Volume").
  void AppendControllerName(ConsoleText& text, bool fromDash) const;
};

}  // namespace quillon
