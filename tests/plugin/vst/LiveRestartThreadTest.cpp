// A live host's audio thread never waits for a restart's rebuild, its first blocks after a resume
// included, whose pace is not known yet: a host playing at real time in blocks of 64 and 256
// frames, a 128-voice project whose rebuild takes many blocks, the public Polyphony changed on the
// audio thread at block 2, or a chunk of another Polyphony loaded on the main thread as the blocks
// start. The blocks after the fade are silent until the new engine is in, and no block is held as
// long as that rebuild: each returned before it was done.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace live_restart {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 44100.0;
constexpr int kBlocksPlayed = 300;

std::int32_t ParameterNamed(InProcessHost& host, const std::string& name) {
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    if (host.parameterName(i) == name) return i;
  return -1;
}

// Polyphony n is stored as 1..128.
float PolyphonyValue(int voices) { return static_cast<float>(voices - 1) / 127.0f; }

enum class Change { polyphonyAtBlock2, chunkAtStart };

struct LiveCase {
  std::int32_t block;
  Change change;
};

std::string CaseName(const testing::TestParamInfo<LiveCase>& info) {
  return (info.param.change == Change::polyphonyAtBlock2 ? "PolyphonyAtBlock2" : "ChunkAtStart") +
         std::string("In") + std::to_string(info.param.block) + "FrameBlocks";
}

class LiveRestartThreadTest : public testing::TestWithParam<LiveCase> {
 protected:
  TempFolder folder_;
};

TEST_P(LiveRestartThreadTest, NoBlockWaitsForTheRebuildInTheFirstBlocksAfterResume) {
  const LiveCase c = GetParam();
  // Many voices of many modules: a rebuild of several blocks' time.
  const auto plugin = BundleForTest(QUILLON_PLUGIN,
                                    projectwriter::WriteSynthProject({.midi = true,
                                                                      .polyphony = 128,
                                                                      .reserveVoices = 3,
                                                                      .publicPolyphony = true,
                                                                      .chainedVcas = 8,
                                                                      .chainedFilters = 8}),
                                    folder_.Path(), "ManyVoices.so");
  std::vector<std::uint8_t> otherPolyphony;
  {
    InProcessHost other({.sampleRate = kRate, .blockSize = c.block});
    ASSERT_TRUE(other.load(plugin)) << other.error();
    other.setParameter(ParameterNamed(other, "Polyphony"), PolyphonyValue(100));
    otherPolyphony = other.getChunk(ChunkKind::program);
    ASSERT_FALSE(otherPolyphony.empty());
  }
  InProcessHost host({.sampleRate = kRate, .blockSize = c.block});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  const std::int32_t polyphony = ParameterNamed(host, "Polyphony");
  ASSERT_GE(polyphony, 0);
  host.start();
  // Each block's wall time, measured on the host's audio thread around the block alone.
  std::vector<Clock::duration> took(RealTimePlayer::kMaxBlocks);
  Clock::time_point started;
  RealTimePlayer player(
      host,
      [&](int b, std::vector<MidiEvent>&) {
        if (c.change == Change::polyphonyAtBlock2 && b == 2)
          host.setParameter(polyphony, PolyphonyValue(127));
        started = Clock::now();
      },
      {.block = c.block, .rate = kRate, .noteEvery = 1},
      [&](int b, const AudioBlock&) {
        took[static_cast<std::size_t>(b)] = Clock::now() - started;
      });
  if (c.change == Change::chunkAtStart) {
    EXPECT_EQ(host.setChunk(otherPolyphony, ChunkKind::program), 1);
  }
  ASSERT_TRUE(HostWaits(host, HostIdles::never, [&] { return player.Blocks() >= kBlocksPlayed; }));
  player.Stop();
  // A new note starts every block: a block is silent only while no engine plays. The longest run
  // of silent blocks is the rebuild, as the host met it.
  int run = 0, longest = 0, longestEnd = 0;
  for (int b = 0; b < player.Blocks(); ++b) {
    run = player.Silent(b) ? run + 1 : 0;
    if (run > longest) {
      longest = run;
      longestEnd = b;
    }
  }
  ASSERT_GT(longest, 0) << "no block after the fade waited for the new engine";
  EXPECT_LT(longestEnd + 1, player.Blocks()) << "the sound did not come back";
  const auto period = std::chrono::duration<double>(c.block / kRate);
  const auto slowest = *std::max_element(took.begin(), took.begin() + player.Blocks());
  const auto silence = period * longest;
  std::printf("period %.2f ms, slowest block %.2f ms, silence %d blocks (%.1f ms)\n",
              period.count() * 1e3, std::chrono::duration<double>(slowest).count() * 1e3, longest,
              silence.count() * 1e3);
  // The blocks that waited for nothing are short; one that waited for the rebuild holds all of it.
  EXPECT_LT(slowest, silence) << "a block was held as long as the rebuild";
}

INSTANTIATE_TEST_SUITE_P(LiveHosts, LiveRestartThreadTest,
                         testing::Values(LiveCase{64, Change::polyphonyAtBlock2},
                                         LiveCase{256, Change::polyphonyAtBlock2},
                                         LiveCase{64, Change::chunkAtStart},
                                         LiveCase{256, Change::chunkAtStart}),
                         CaseName);

}  // namespace live_restart
}  // namespace
}  // namespace quillon::test
