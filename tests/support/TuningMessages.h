#pragma once
// MIDI Tuning Standard messages for tests and seeds.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon::test {

// Bulk (sub-ID 1, entries at byte 22) or key-based (sub-ID 4, at byte 23) dump that tunes key k
// to 127 - k semitones.
inline std::vector<std::uint8_t> ReversedTuningDump(std::uint8_t subId, std::size_t firstEntry) {
  std::vector<std::uint8_t> m(firstEntry, 0x00);
  m[0] = 0xF0;
  m[1] = 0x7E;
  m[3] = 0x08;
  m[4] = subId;
  for (int k = 0; k < 128; ++k) m.insert(m.end(), {static_cast<std::uint8_t>(127 - k), 0, 0});
  m.insert(m.end(), {0x00, 0xF7});
  return m;
}

}  // namespace quillon::test
