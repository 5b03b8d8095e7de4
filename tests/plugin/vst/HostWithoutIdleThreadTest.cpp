// quillon.so in a host that plays at real time on its own audio thread and never opens the editor,
// as hosts do that never send effIdle (and idle the editor only while it exists), and the same
// with a host that idles every 20 ms: what the plug-in does on its GUI timer happens anyway. A
// public Polyphony (a change that rebuilds the engine) set on the host's main or audio thread,
// then a save: the sound goes on after the restart's own fade. MIDI CC moving learnt parameters
// for longer than the DSP-to-GUI ring holds, with and without a MIDI Monitor flooding it: the host
// gets automation while it plays, getParameter follows, and each save holds what sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/LearntSlidersProject.h"
#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace host_without_idle {

constexpr std::int32_t kBlock = 256;
constexpr double kRate = 44100.0;
// The restart's fade and rebuild leave some blocks silent (more on a slow machine); the last of
// the blocks played after the save all sound, where a restart left undone leaves them all silent.
constexpr int kLastBlocks = 40;
// Blocks played after the save: about half a second. The rebuild's own work is several times as
// long under the sanitizers (up to half a second on a loaded machine, all of it silent), so there
// the host plays on for longer, the silence's share measured as in the build that ships.
constexpr int kBlocksAfterSave = kSanitizerBuild ? 250 : 100;

std::string HabitName(const testing::TestParamInfo<HostIdles>& info) {
  return info.param == HostIdles::never ? "NeverIdles" : "IdlesEvery20ms";
}

class HostWithoutIdleThreadTest : public testing::TestWithParam<HostIdles> {
 protected:
  bool WaitForBlock(InProcessHost& host, const RealTimePlayer& player, int blocks) {
    return HostWaits(host, GetParam(), [&] { return player.Blocks() >= blocks; });
  }
  TempFolder folder_;
};

std::int32_t ParameterNamed(InProcessHost& host, const std::string& name) {
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    if (host.parameterName(i) == name) return i;
  return -1;
}

// Polyphony 6 to 9 (stored as 1..128), on the host's main thread and on its audio thread.
TEST_P(HostWithoutIdleThreadTest, APublicPolyphonyChangedThenSavedLeavesTheSoundGoingOn) {
  const auto plugin = BundleForTest(
      QUILLON_PLUGIN,
      projectwriter::WriteSynthProject(
          {.midi = true, .polyphony = 6, .reserveVoices = 3, .publicPolyphony = true}),
      folder_.Path(), "Voices.so");
  const float nine = 8.0f / 127.0f;
  for (const bool fromAudioThread : {false, true}) {
    SCOPED_TRACE(fromAudioThread ? "audio thread" : "main thread");
    InProcessHost host({.sampleRate = kRate, .blockSize = kBlock});
    ASSERT_TRUE(host.load(plugin)) << host.error();
    const std::int32_t polyphony = ParameterNamed(host, "Polyphony");
    ASSERT_GE(polyphony, 0) << "the host sees no Polyphony";
    host.start();
    constexpr int kChangeAt = 40;
    RealTimePlayer player(host, [&](int b, std::vector<MidiEvent>&) {
      if (fromAudioThread && b == kChangeAt) host.setParameter(polyphony, nine);
    });
    ASSERT_TRUE(WaitForBlock(host, player, kChangeAt));
    if (!fromAudioThread) host.setParameter(polyphony, nine);
    ASSERT_TRUE(WaitForBlock(host, player, kChangeAt + 20));
    const int savedAt = player.Blocks();
    EXPECT_FALSE(host.getChunk(ChunkKind::program).empty());
    ASSERT_TRUE(WaitForBlock(host, player, savedAt + kBlocksAfterSave));
    player.Stop();
    const int played = player.Blocks() - kChangeAt;
    EXPECT_LE(player.SilentFrom(kChangeAt), played / 2) << "silent blocks of " << played;
    EXPECT_EQ(player.SilentFrom(player.Blocks() - kLastBlocks), 0) << "the sound did not come back";
    EXPECT_FLOAT_EQ(host.getParameter(polyphony), nine);
    host.close();
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostWithoutIdleThreadTest,
                         testing::Values(HostIdles::never, HostIdles::every20ms), HabitName);

// ---- MIDI CC on learnt parameters ----

constexpr std::uint8_t kFirstCc = kFirstLearntCc;
constexpr std::int32_t kGain = kLearntGain;

struct LearntCase {
  HostIdles habit;
  bool midiMonitor;
};

std::string LearntCaseName(const testing::TestParamInfo<LearntCase>& info) {
  return std::string(info.param.habit == HostIdles::never ? "NeverIdles" : "IdlesEvery20ms") +
         (info.param.midiMonitor ? "WithMidiMonitor" : "");
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

class LearntCcHostWithoutIdleThreadTest : public testing::TestWithParam<LearntCase> {
 protected:
  TempFolder folder_;
};

// Each block carries 4 CCs for every slider (all of one value): a sweep, then a held value that
// a save takes. A restored save sounds that value in a fresh instance.
TEST_P(LearntCcHostWithoutIdleThreadTest, ASaveHoldsWhatSoundsAndTheHostFollowsWhilePlaying) {
  const HostIdles habit = GetParam().habit;
  const auto plugin = BundleForTest(QUILLON_PLUGIN, LearntSlidersProject(GetParam().midiMonitor),
                                    folder_.Path(), "Learnt.so");
  InProcessHost host({.sampleRate = kRate, .blockSize = kBlock});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  ASSERT_EQ(host.parameterName(kGain), "Gain");
  InProcessHost restored({.sampleRate = kRate, .blockSize = kBlock});
  ASSERT_TRUE(restored.load(plugin)) << restored.error();
  restored.start();
  host.start();
  std::atomic<int> held{-1};  // the CC value the host sends; -1 sweeps
  RealTimePlayer player(host, [&](int b, std::vector<MidiEvent>& events) {
    const int h = held.load();
    const auto value = static_cast<std::uint8_t>(h < 0 ? (b * 3) % 128 : h);
    for (std::int32_t at = 0; at < kBlock; at += kBlock / 4)
      for (int k = 0; k < kLearntSliders; ++k)
        events.push_back({at, {0xB0, static_cast<std::uint8_t>(kFirstCc + k), value}});
  });
  int automatedBefore = 0;
  double slowestFollow = 0.0;
  const int kHeld[] = {100, 20, 127};
  for (const int h : kHeld) {
    SCOPED_TRACE("CC value " + std::to_string(h));
    const float level = static_cast<float>(h) / 127.0f;  // 10 V x h / 127, in engine units
    const int sweepFrom = player.Blocks();
    ASSERT_TRUE(HostWaits(host, habit, [&] { return player.Blocks() >= sweepFrom + 40; }));
    held.store(h);
    ASSERT_TRUE(HostWaits(host, habit, [&] { return Near(player.RightLevel(), level); }))
        << "sounds " << player.RightLevel();
    const auto sounded = std::chrono::steady_clock::now();
    ASSERT_TRUE(HostWaits(host, habit, [&] { return Near(host.getParameter(kGain), level); }))
        << "getParameter stays at " << host.getParameter(kGain);
    slowestFollow =
        std::max(slowestFollow,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - sounded).count());
    EXPECT_GT(host.calls(vst2::audioMasterAutomate), automatedBefore)
        << "no automation while playing";
    const std::vector<std::uint8_t> chunk = host.getChunk(ChunkKind::program);
    automatedBefore = host.calls(vst2::audioMasterAutomate);
    ASSERT_FALSE(chunk.empty());
    EXPECT_TRUE(Near(player.RightLevel(), level)) << "the save changed the sound";
    ASSERT_EQ(restored.setChunk(chunk, ChunkKind::program), 1);
    EXPECT_TRUE(Near(restored.getParameter(kGain), level)) << restored.getParameter(kGain);
    AudioBlock block = restored.makeBlock(kBlock);
    for (int b = 0; b < 40 && !Near(block.outputs[1].back(), level); ++b) restored.run(block);
    EXPECT_TRUE(Near(block.outputs[1].back(), level))
        << "the save sounds " << block.outputs[1].back();
  }
  player.Stop();
  RecordProperty("slowestFollowMs", static_cast<int>(slowestFollow * 1000));
  // The timer's next tick (every kTimerThreadPoll) takes in what sounds; the rest of a second is a
  // busy two-core machine's margin.
  EXPECT_LT(slowestFollow, 1.0) << "getParameter lagged the sound";
  host.close();
  float lastAutomated = -1.0f;
  for (const Automation& a : host.automations())
    if (a.index == kGain) lastAutomated = a.value;
  EXPECT_TRUE(Near(lastAutomated, static_cast<float>(kHeld[2]) / 127.0f)) << lastAutomated;
  restored.close();
}

INSTANTIATE_TEST_SUITE_P(Hosts, LearntCcHostWithoutIdleThreadTest,
                         testing::Values(LearntCase{HostIdles::never, false},
                                         LearntCase{HostIdles::never, true},
                                         LearntCase{HostIdles::every20ms, false},
                                         LearntCase{HostIdles::every20ms, true}),
                         LearntCaseName);

}  // namespace host_without_idle
}  // namespace
}  // namespace quillon::test
