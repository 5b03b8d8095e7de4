/*
 * Plays a repeatable ramp and alternating notes into a plug-in, and builds the WAV and MIDI bytes
 * expected of such a take. WaveTake repeats TakeInput's ramp in integers and MidiTake repeats
 * PlayTakeBlock's notes, so a change to one side needs the same change in the other.
 */
#include "tests/plugin/support/TakePlaying.h"

#include <string>
#include <utility>
#include <vector>

namespace quillon::test {

// Steps run from -100 to 99 and repeat every 200 frames: frame 0 gives -0.390625, which is -12800
// in 16 bits.
float TakeInput(std::int64_t frame) { return static_cast<float>(frame % 200 - 100) / 256.0f; }

AudioBlock PlayTakeBlock(InProcessHost& host, std::int32_t b, std::int32_t notes,
                         std::int32_t frames) {
  AudioBlock block = host.makeBlock(frames);
  // A project without an audio input (a synthesizer) plays the notes alone.
  for (std::int32_t i = 0; i < block.frames && !block.inputs.empty(); ++i)
    block.inputs[0][i] = TakeInput(static_cast<std::int64_t>(b) * frames + i);
  std::vector<MidiEvent> midi;
  // Even blocks start the note and odd ones end it, so an odd `notes` leaves the key held.
  if (b < notes)
    midi.push_back({0,
                    {static_cast<std::uint8_t>(b % 2 ? 0x80 : 0x90), 60,
                     static_cast<std::uint8_t>(b % 2 ? 64 : 100)}});
  host.run(block, midi);
  return block;
}

void PlayTake(InProcessHost& host, std::int32_t blocks, std::int32_t notes) {
  for (std::int32_t b = 0; b < blocks; ++b) PlayTakeBlock(host, b, notes);
}

std::vector<std::uint8_t> WaveTake(std::int64_t frames) {
  std::vector<std::uint8_t> take;
  const auto text = [&](const std::string& bytes) {
    take.insert(take.end(), bytes.begin(), bytes.end());
  };
  const auto number = [&](std::uint32_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) take.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
  };
  const auto dataBytes = static_cast<std::uint32_t>(2 * frames);
  text("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 441 frames are 882 data bytes, so 918 here.
  number(36 + dataBytes, 4);
  text("WAVE");
  text("fmt ");
  for (const auto& [value, bytes] :
       {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {44100u, 4}, {88200u, 4}, {2u, 2}, {16u, 2}})
    number(value, bytes);
  text("data");
  number(dataBytes, 4);
  for (std::int64_t n = 0; n < frames; ++n)
    number(static_cast<std::uint16_t>((n % 200 - 100) * 128), 2);
  return take;
}

std::vector<std::uint8_t> MidiTake(std::int32_t events) {
  std::vector<std::uint8_t> take = {'M', 'T', 'h', 'd'};
  for (std::uint8_t b : {0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 0x28}) take.push_back(b);
  for (char c : {'M', 'T', 'r', 'k'}) take.push_back(static_cast<std::uint8_t>(c));
  // Four bytes an event and four for the end of track: 4 events make 20. Only the low 16 bits are
  // written, high byte first, so `events` may not exceed 16382.
  const std::int64_t length = 4 * events + 4;
  for (std::int64_t b : {0L, 0L, length >> 8, length & 0xFF})
    take.push_back(static_cast<std::uint8_t>(b));
  for (std::int32_t k = 0; k < events; ++k)
    for (std::uint8_t b : {k == 0 ? 0 : 10, k % 2 ? 0x80 : 0x90, 60, k % 2 ? 64 : 100})
      take.push_back(b);
  for (std::uint8_t b : {0x00, 0xFF, 0x2F, 0x00}) take.push_back(b);
  return take;
}

}  // namespace quillon::test
