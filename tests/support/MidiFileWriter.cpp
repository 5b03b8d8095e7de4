/*
 * Builds a MIDI file in memory by wrapping the header fields, then each track's bytes unchanged,
 * in length-prefixed chunks.
 */
#include "tests/support/MidiFileWriter.h"

namespace quillon::test {

std::vector<std::uint8_t> MidiFileChunk(const char* id, const std::vector<std::uint8_t>& body) {
  // Reads exactly four characters, so `id` must have that many.
  std::vector<std::uint8_t> out(id, id + 4);
  const auto n = static_cast<std::uint32_t>(body.size());
  // Highest byte first: a 300-byte body gives 0, 0, 1, 44.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(n >> s));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> MidiFile(std::uint16_t format, std::uint16_t division,
                                   const std::vector<std::vector<std::uint8_t>>& tracks) {
  const auto count = static_cast<std::uint16_t>(tracks.size());
  // Division 480 is stored as 1, 224.
  std::vector<std::uint8_t> file = MidiFileChunk(
      "MThd", {0, static_cast<std::uint8_t>(format), static_cast<std::uint8_t>(count >> 8),
               static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(division >> 8),
               static_cast<std::uint8_t>(division)});
  for (const auto& track : tracks) {
    const auto chunk = MidiFileChunk("MTrk", track);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  return file;
}

}  // namespace quillon::test
