// Seeds of fuzz_standard_midi_file: files of both formats with notes, running status, tempo
// changes, SysEx and its escape, and an SMPTE division.

#include <cstdint>
#include <vector>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/MidiFileWriter.h"

namespace quillon::test {

bool WriteStandardMidiFileSeeds(const std::filesystem::path& folder) {
  const std::vector<std::uint8_t> notes = {0x00, 0x90, 60,   100,  0x60, 62,   90,   0x00,
                                           0xFF, 0x51, 3,    0x0F, 0x42, 0x40, 0x60, 0x80,
                                           60,   0,    0x00, 0xFF, 0x2F, 0x00};
  const std::vector<std::uint8_t> sysex = {0x81, 0x00, 0xF0, 3,    0x7E, 0x01, 0xF7, 0x00, 0xC2, 5,
                                           0x10, 0xF7, 2,    0xF8, 0xFA, 0x05, 0xE0, 0x00, 0x40};
  SaveSeed(folder, "format0", MidiFile(0, 96, {notes}));
  SaveSeed(folder, "format1", MidiFile(1, 480, {notes, sysex}));
  SaveSeed(folder, "smpte", MidiFile(0, 0xE728, {sysex}));  // 25 frames per second, 40 ticks each
  return true;
}

}  // namespace quillon::test
