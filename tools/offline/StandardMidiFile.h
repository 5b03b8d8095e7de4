#pragma once
// Reads a Standard MIDI File (format 0 or 1; ticks per quarter note or SMPTE division) into
// messages stamped with their sample frame at a sample rate, every track merged in time order
// (ties keep track, then file order). Tempo changes of any track apply to all. Meta events other
// than tempo are skipped. A damaged file (a wrong header, a chunk or length that runs past the
// end, data bytes without a status, an over-long number, an event later than a 64-bit frame
// count reaches) is refused whole with a reason.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon::tools {

struct TimedMessage {
  std::int64_t frame = 0;
  std::vector<std::uint8_t> bytes;  // SysEx starts with 0xF0
  bool operator==(const TimedMessage&) const = default;
};

// Null with `error` set for a damaged file.
std::optional<std::vector<TimedMessage>> ReadStandardMidiFile(std::span<const std::uint8_t> file,
                                                              double sampleRate,
                                                              std::string& error);

}  // namespace quillon::tools
