// Every change of a value takes its place in one order when it is made, whatever thread makes it:
// the host's audio thread racing its main thread, a panel edit racing the host's audio thread, a
// read right after another thread's call, a learnt CC or a program change read back before any
// tick. Through the probe plug-in (its level output is the Cutoff's normalised value) and the
// plug-in object built from it, rounds of each race: after the last change the sound,
// getParameter, the saved chunk and an instance loaded from it agree with it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "panel/pins/GuiPatchAutomator.h"
#include "panel/pins/GuiPinIn.h"
#include "patches/CPatchManager.h"
#include "patches/PatchParameter_base.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/vst/QnVst.h"
#include "tests/plugin/support/LearntSlidersProject.h"
#include "tests/plugin/support/PluginInProcess.h"
#include "tests/plugin/support/ProbeProject.h"
#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace value_order {

using namespace vst2;

constexpr std::int32_t kBlock = 256;
// Rounds of each race: enough that the old order failed them often, few enough for CI.
constexpr int kRounds = kSanitizerBuild ? 150 : 400;

// Values whose Cutoff (0..100) and level output are exact, odd / 1024: never the probe's restart
// level (a quarter).
float Exact(int i) { return static_cast<float>(i % 500 * 2 + 1) / 1024.0f; }

bool AllAre(const std::vector<float>& block, float value) {
  for (const float s : block)
    if (s != value) return false;
  return true;
}

std::vector<float> Level(InProcessHost& host) {
  AudioBlock block = host.makeBlock(kBlock);
  host.run(block);
  return block.outputs[kProbeLevel];
}

class ValueOrderThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    probe_ = BundleForTest(QUILLON_PROBE_PLUGIN, WriteProbeProject(), folder_.Path(), "Probe.so");
  }
  TempFolder folder_;
  std::filesystem::path probe_;
};

// The host's audio thread sets u and starts its next block; its main thread sets v as that block
// starts (automation playing while the user moves the host's slider). v is the last call: it is
// heard, read back, saved and loaded, before and after ticks.
TEST_F(ValueOrderThreadTest, TheMainThreadsValueRacingTheAudioThreadsBlockStays) {
  InProcessHost host({.blockSize = kBlock});
  ASSERT_TRUE(host.load(probe_)) << host.error();
  InProcessHost other({.blockSize = kBlock});
  ASSERT_TRUE(other.load(probe_)) << other.error();
  host.start();
  Level(host);
  int unheard = 0, unread = 0, unsaved = 0;
  for (int round = 0; round < kRounds; ++round) {
    const float u = Exact(2 * round), v = Exact(2 * round + 1);
    std::atomic<bool> uSet{false};
    std::thread audio([&] {
      host.setParameter(0, u);
      uSet.store(true);
      Level(host);
    });
    while (!uSet.load()) std::this_thread::yield();
    host.setParameter(0, v);
    audio.join();
    Level(host);
    if (!AllAre(Level(host), v)) ++unheard;
    if (round % 4 == 0) host.dispatch(effIdle);
    if (host.getParameter(0) != v) ++unread;
    if (other.setChunk(host.getChunk(ChunkKind::program), ChunkKind::program) != 1 ||
        other.getParameter(0) != v)
      ++unsaved;
  }
  EXPECT_EQ(unheard, 0) << "rounds where v was not heard";
  EXPECT_EQ(unread, 0) << "rounds where v was not read back";
  EXPECT_EQ(unsaved, 0) << "rounds where v was not saved";
}

// A thread's setParameter returned: a read on another thread gives that value (or a later one),
// while blocks apply the host's values on a third.
TEST_F(ValueOrderThreadTest, AReadAfterAnotherThreadsSetNeverGivesAnOlderValue) {
  InProcessHost host({.blockSize = kBlock});
  ASSERT_TRUE(host.load(probe_)) << host.error();
  host.start();
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    while (!stop.load()) Level(host);
  });
  std::atomic<int> set{-1}, read{-1};
  int stale = 0;
  std::thread reader([&] {
    for (int i = 0; i < kRounds * 2; ++i) {
      while (set.load() != i) std::this_thread::yield();
      if (host.getParameter(0) != Exact(i)) ++stale;
      read.store(i);
    }
  });
  std::thread writer([&] {
    for (int i = 0; i < kRounds * 2; ++i) {
      host.setParameter(0, Exact(i));
      set.store(i);
      while (read.load() != i) std::this_thread::yield();
    }
  });
  writer.join();
  reader.join();
  stop.store(true);
  audio.join();
  EXPECT_EQ(stale, 0) << "older values read back";
}

// Three threads set the Cutoff at once, then one more call (on the main thread, or another) comes
// last, while a playing host runs the blocks at real-time pace: the last call is heard, read back
// and saved.
TEST_F(ValueOrderThreadTest, AfterThreeThreadsAtOnceTheLastCallStaysAtRealTimePace) {
  InProcessHost host({.blockSize = kBlock});
  ASSERT_TRUE(host.load(probe_)) << host.error();
  InProcessHost other({.blockSize = kBlock});
  ASSERT_TRUE(other.load(probe_)) << other.error();
  host.start();
  std::atomic<float> heard{-1.0f};
  RealTimePlayer player(
      host, [](int, std::vector<MidiEvent>&) {}, {.block = kBlock, .noteEvery = 0},
      [&](int, const AudioBlock& block) { heard.store(block.outputs[kProbeLevel].back()); });
  int unheard = 0, unread = 0, unsaved = 0;
  for (int round = 0; round < kRounds / 4; ++round) {
    const float last = Exact(4 * round + 3);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
      threads.emplace_back([&, t] { host.setParameter(0, Exact(4 * round + t)); });
    for (std::thread& thread : threads) thread.join();
    if (round % 2 == 0)
      host.setParameter(0, last);
    else
      std::thread([&] { host.setParameter(0, last); }).join();
    const int from = player.Blocks();
    ASSERT_TRUE(HostWaits(host, HostIdles::never, [&] { return player.Blocks() >= from + 3; }));
    if (heard.load() != last) ++unheard;
    if (host.getParameter(0) != last) ++unread;
    if (other.setChunk(host.getChunk(ChunkKind::program), ChunkKind::program) != 1 ||
        other.getParameter(0) != last)
      ++unsaved;
  }
  player.Stop();
  EXPECT_EQ(unheard, 0) << "rounds where the last call was not heard";
  EXPECT_EQ(unread, 0) << "rounds where the last call was not read back";
  EXPECT_EQ(unsaved, 0) << "rounds where the last call was not saved";
}

// Read back before any tick: the value a learnt CC gave, right after the block that applied it,
// and the new program's value right after another thread's effSetProgram returned.
TEST_F(ValueOrderThreadTest, ALearntCcAndAnotherThreadsProgramAreReadBackAtOnce) {
  {
    const auto learnt =
        BundleForTest(QUILLON_PLUGIN, LearntSlidersProject(false), folder_.Path(), "Learnt.so");
    InProcessHost host({.blockSize = kBlock});
    ASSERT_TRUE(host.load(learnt)) << host.error();
    host.start();
    for (const std::uint8_t cc : {64, 20, 127, 0, 90}) {
      SCOPED_TRACE(static_cast<int>(cc));
      const MidiEvent move[] = {{0, {0xB0, kFirstLearntCc, cc}}};
      AudioBlock block = host.makeBlock(kBlock);
      host.run(block, move);
      EXPECT_NEAR(host.getParameter(kLearntGain), cc / 127.0f, 1e-6f);
    }
  }
  InProcessHost host({.blockSize = kBlock});
  ASSERT_TRUE(host.load(probe_)) << host.error();
  host.start();
  Level(host);
  for (const std::int32_t program : {2, 3, 1, 0, 3}) {
    SCOPED_TRACE(program);
    std::thread([&] { host.dispatch(effSetProgram, 0, program); }).join();
    EXPECT_EQ(host.dispatch(effGetProgram), program);
    // Program p holds p / 4 of the Cutoff's 0..100.
    EXPECT_FLOAT_EQ(host.getParameter(0), static_cast<float>(program) / 400.0f);
    Level(host);
  }
}

// The panel (a GUI pin bound to the parameter, as the panel's knobs are) edits the Cutoff while
// the host's audio thread sets its values before each block: the later of the two stays.
TEST_F(ValueOrderThreadTest, APanelEditRacingTheHostsAudioThreadValuesStays) {
  PluginInProcess plugin(probe_, 100, 100);
  ASSERT_TRUE(plugin.loaded);
  CQuillonDocVST* document = plugin.Plugin().App().GetDocument();
  const auto sources = document->GetRootContainer()->CollectHostParameters();
  ASSERT_FALSE(sources.empty());
  auto* parameter =
      dynamic_cast<PatchParameter_base*>(document->GetHandleRegistry().Find(sources[0]->Handle()));
  ASSERT_NE(parameter, nullptr);
  GuiPatchAutomator automation(*parameter->Manager());
  GuiPinIn<float> knob;
  ASSERT_TRUE(automation.AddPin(parameter->GetHandle(), patch_field::kValue, knob, false));
  plugin.Start(kBlock);
  plugin.Run(0.0f);
  int unheard = 0, unread = 0, unsaved = 0;
  for (int round = 0; round < kRounds; ++round) {
    const float host = Exact(2 * round), panel = Exact(2 * round + 1);
    std::atomic<bool> hostSet{false};
    std::thread audio([&] {
      plugin.Plugin().setParameter(0, host);
      hostSet.store(true);
      plugin.Run(0.0f);
    });
    while (!hostSet.load()) std::this_thread::yield();
    knob.SetValue(panel * 100.0f);  // this thread holds the document, as the panel's does
    audio.join();
    // A panel edit reaches the DSP side within one service of the queue (441 samples).
    plugin.Run(0.0f);
    plugin.Run(0.0f);
    if (!AllAre(plugin.Run(0.0f), panel)) ++unheard;
    if (plugin.Plugin().getParameter(0) != panel) ++unread;
    void* data = nullptr;
    const std::int32_t size = plugin.Plugin().getChunk(&data, true);
    InProcessHost other({.blockSize = kBlock});
    if (round % 8 == 0) {
      if (!other.load(probe_) ||
          other.setChunk({static_cast<std::uint8_t*>(data), static_cast<std::size_t>(size)},
                         ChunkKind::program) != 1 ||
          other.getParameter(0) != panel)
        ++unsaved;
    }
  }
  plugin.Dispatch(effMainsChanged, 0, 0);
  EXPECT_EQ(unheard, 0) << "rounds where the panel's value was not heard";
  EXPECT_EQ(unread, 0) << "rounds where the panel's value was not read back";
  EXPECT_EQ(unsaved, 0) << "rounds where the panel's value was not saved";
}

}  // namespace value_order
}  // namespace
}  // namespace quillon::test
