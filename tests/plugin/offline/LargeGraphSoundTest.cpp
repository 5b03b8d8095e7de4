// The sound of a large graph through quillon.so, bit for bit: 128 + 32 voices of "Midi to CV",
// "Oscillator", "ADSR", "VCA" and 64 chained "1 Pole LP" filters, summed by a "Monitor". Its first
// block and the notes after it start voices that have rested since the graph opened, whose state
// (an oscillator's phase, a filter's memory) any shortcut in opening or resting them would change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace large_graph_sound_test {

constexpr std::int32_t kBlock = 512;
constexpr std::int32_t kBlocks = 16;

// FNV-1a over the bits of every sample.
std::uint64_t Hash(std::uint64_t h, const std::vector<float>& samples) {
  for (const float s : samples) {
    std::uint32_t bits;
    std::memcpy(&bits, &s, sizeof bits);
    for (int b = 0; b < 4; ++b) h = (h ^ ((bits >> (8 * b)) & 0xFF)) * 0x100000001B3ull;
  }
  return h;
}

// A note in the first block, then one every other block at an odd sample, rising by fifths.
std::vector<MidiEvent> Notes(std::int32_t block) {
  if (block % 2 != 0) return {};
  const auto key = static_cast<std::uint8_t>(36 + 7 * block / 2);
  return {{100 + 37 * block, {0x90, key, static_cast<std::uint8_t>(64 + 4 * block)}}};
}

TEST(LargeGraphSound, FirstBlockAndTheNotesAfterItSoundAsBefore) {
  const TempFolder folder;
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN,
                    projectwriter::WriteSynthProject({.midi = true,
                                                      .polyphony = 128,
                                                      .reserveVoices = 32,
                                                      .sum = projectwriter::VoiceSum::monitor,
                                                      .chainedFilters = 64}),
                    folder.Path(), "LargeGraph.so");
  InProcessHost host(HostOptions{.sampleRate = 44100.0, .blockSize = kBlock});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  AudioBlock block = host.makeBlock(kBlock);
  std::uint64_t hash = 0xCBF29CE484222325ull;
  float peak = 0.0f;
  for (std::int32_t b = 0; b < kBlocks; ++b) {
    host.run(block, Notes(b));
    for (const auto& channel : block.outputs) {
      hash = Hash(hash, channel);
      for (const float s : channel) peak = std::max(peak, std::fabs(s));
    }
  }
  EXPECT_GT(peak, 1e-3f) << "the notes are heard";
  // Recorded by this test from main at 39401af, before any change to how voices open, start or
  // rest; the release and AddressSanitizer builds give the same. Any change to the sound changes
  // it.
  EXPECT_EQ(hash, 0xB5BAD9FFB9EB8B85ull) << std::hex << hash;
}

}  // namespace large_graph_sound_test
}  // namespace
}  // namespace quillon::test
