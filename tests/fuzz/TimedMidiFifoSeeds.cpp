// Seeds of fuzz_timed_midi_fifo: scripts of note, controller and sysex writes with reads between
// them, wrapping a small buffer.

#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSeeds.h"

namespace {

// Appends one write record to the script: a length byte, eight bytes of time, then the message, so
// a three-byte note takes 12 bytes. The length must fit one byte.
void Write(std::vector<std::uint8_t>& s, std::int64_t time, std::vector<std::uint8_t> message) {
  s.push_back(static_cast<std::uint8_t>(message.size()));
  // Most significant byte first; a time of -1 becomes eight 0xFF bytes.
  for (int i = 7; i >= 0; --i) s.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
  s.insert(s.end(), message.begin(), message.end());
}

}  // namespace

namespace quillon::test {

bool WriteTimedMidiFifoSeeds(const std::filesystem::path& folder) {
  std::vector<std::uint8_t> notes{16};  // 68 bytes
  // Times run 0, 50, 100 up to 1150, never backwards; each round adds 25 bytes.
  for (int i = 0; i < 12; ++i) {
    Write(notes, 100 * i, {0x90, static_cast<std::uint8_t>(60 + i), 100});
    Write(notes, 100 * i + 50, {0xB0, 7, static_cast<std::uint8_t>(i)});
    notes.push_back(0x80);
  }
  SaveSeed(folder, "notes", notes);
  std::vector<std::uint8_t> sysex{255};
  Write(sysex, -1, {0xF0, 0x7F, 0x00, 0x08, 0x02, 0x00, 0x01, 60, 61, 0, 0, 0xF7});
  Write(sysex, 1, std::vector<std::uint8_t>(100, 0x42));
  // Appended raw, without the length and time that Write() puts first.
  sysex.insert(sysex.end(), {0x80, 0x80, 0x80, 0xF8, 0x03, 0x80});
  SaveSeed(folder, "sysex-and-wrong-advance", sysex);
  return true;
}

}  // namespace quillon::test
