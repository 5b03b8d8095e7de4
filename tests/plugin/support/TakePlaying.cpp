#include "tests/plugin/support/TakePlaying.h"

#include <vector>

namespace quillon::test {

float TakeInput(std::int64_t frame) { return static_cast<float>(frame % 200 - 100) / 256.0f; }

void PlayTakeBlock(InProcessHost& host, std::int32_t b, std::int32_t notes) {
  AudioBlock block = host.makeBlock(kTakeBlockFrames);
  for (std::int32_t i = 0; i < block.frames; ++i)
    block.inputs[0][i] = TakeInput(b * kTakeBlockFrames + i);
  std::vector<MidiEvent> midi;
  if (b < notes)
    midi.push_back({0,
                    {static_cast<std::uint8_t>(b % 2 ? 0x80 : 0x90), 60,
                     static_cast<std::uint8_t>(b % 2 ? 64 : 100)}});
  host.run(block, midi);
}

void PlayTake(InProcessHost& host, std::int32_t blocks, std::int32_t notes) {
  for (std::int32_t b = 0; b < blocks; ++b) PlayTakeBlock(host, b, notes);
}

}  // namespace quillon::test
