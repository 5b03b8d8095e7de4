// quillon.so in a host that plays at real time on its own audio thread and never opens the editor,
// as hosts do that never send effIdle (and idle the editor only while it exists), and the same
// with a host that idles every 20 ms: what the plug-in does on its GUI timer happens anyway. A
// public Polyphony (a change that rebuilds the engine) set on the host's main or audio thread,
// then a save: the sound goes on after the restart's own fade.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace host_without_idle {

constexpr std::int32_t kBlock = 256;
constexpr double kRate = 44100.0;
constexpr std::int32_t kNoteEvery = 8;  // blocks between new notes (each ends the one before)
// The restart's fade and rebuild leave some blocks silent (more on a slow machine); the last of
// the blocks played after the save all sound, where a restart left undone leaves them all silent.
constexpr int kLastBlocks = 40;

enum class HostIdles { never, every20ms };

std::string HabitName(const testing::TestParamInfo<HostIdles>& info) {
  return info.param == HostIdles::never ? "NeverIdles" : "IdlesEvery20ms";
}

// Plays blocks at real time on a thread of its own, a new note every kNoteEvery blocks, and notes
// which blocks were exact silence. `beforeBlock` runs on that thread before block n.
class RealTimePlayer {
 public:
  RealTimePlayer(InProcessHost& host, std::function<void(int)> beforeBlock)
      : host_(host), beforeBlock_(std::move(beforeBlock)), silent_(kMaxBlocks, false) {
    thread_ = std::thread([this] { Play(); });
  }
  ~RealTimePlayer() { Stop(); }
  void Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  int Blocks() const { return blocks_.load(); }
  // After Stop: silent blocks from block `first` on.
  int SilentFrom(int first) const {
    int silent = 0;
    for (int b = first; b < blocks_.load(); ++b) silent += silent_[static_cast<std::size_t>(b)];
    return silent;
  }

 private:
  static constexpr int kMaxBlocks = 4000;

  void Play() {
    AudioBlock block = host_.makeBlock(kBlock);
    const auto period = std::chrono::microseconds(static_cast<long>(kBlock * 1e6 / kRate));
    auto due = std::chrono::steady_clock::now();
    for (int b = 0; b < kMaxBlocks && !stop_.load(); ++b) {
      if (beforeBlock_) beforeBlock_(b);
      std::vector<MidiEvent> events;
      if (b % kNoteEvery == 0) {
        const auto key = static_cast<std::uint8_t>(48 + (b / kNoteEvery) % 12);
        if (b > 0) events.push_back({0, {0x80, static_cast<std::uint8_t>(key - 1), 0}});
        events.push_back({0, {0x90, key, 100}});
      }
      host_.run(block, events);
      bool quiet = true;
      for (const auto& channel : block.outputs)
        for (const float s : channel) quiet = quiet && s == 0.0f;
      silent_[static_cast<std::size_t>(b)] = quiet;
      blocks_.store(b + 1);
      due += period;
      std::this_thread::sleep_until(due);
    }
  }

  InProcessHost& host_;
  std::function<void(int)> beforeBlock_;
  std::vector<bool> silent_;
  std::atomic<int> blocks_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class HostWithoutIdleThreadTest : public testing::TestWithParam<HostIdles> {
 protected:
  // The host's main thread until the player has played `blocks`: idling every 20 ms when the
  // host does, else only waiting. False when that took more than 10 s.
  bool WaitForBlock(InProcessHost& host, const RealTimePlayer& player, int blocks) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.Blocks() < blocks) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (GetParam() == HostIdles::every20ms) host.dispatch(vst2::effIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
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
    RealTimePlayer player(host, [&](int b) {
      if (fromAudioThread && b == kChangeAt) host.setParameter(polyphony, nine);
    });
    ASSERT_TRUE(WaitForBlock(host, player, kChangeAt));
    if (!fromAudioThread) host.setParameter(polyphony, nine);
    ASSERT_TRUE(WaitForBlock(host, player, kChangeAt + 20));
    const int savedAt = player.Blocks();
    EXPECT_FALSE(host.getChunk(ChunkKind::program).empty());
    // About half a second after the save.
    ASSERT_TRUE(WaitForBlock(host, player, savedAt + 100));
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

}  // namespace host_without_idle
}  // namespace
}  // namespace quillon::test
