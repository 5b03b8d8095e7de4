#pragma once
// Standard MIDI Files written from their tracks' bytes (delta times and events as they stand in
// the file), for the offline host's reader and its fuzz seeds. Nothing is checked, so a track may
// be damaged on purpose. Any thread.

#include <cstdint>
#include <vector>

namespace quillon::test {

// A chunk: the four-character id, the body's length as 32 bits big-endian, the body.
std::vector<std::uint8_t> MidiFileChunk(const char* id, const std::vector<std::uint8_t>& body);

// "MThd" with format, track count and division, then one "MTrk" chunk per track.
std::vector<std::uint8_t> MidiFile(std::uint16_t format, std::uint16_t division,
                                   const std::vector<std::vector<std::uint8_t>>& tracks);

}  // namespace quillon::test
