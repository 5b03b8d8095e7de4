// quillon.so in a host that serialises every call the plug-in makes to it under one lock of its
// own, and holds that lock on its main thread while it makes and closes plug-ins and while it
// saves: the plug-in never calls such a host from a thread of its own while the host waits for
// it. The host plays the first instance on its audio thread with learnt MIDI CC and never idles
// it, so the plug-in's own timer ticks it; the automation still reaches the host. And a host whose
// audio thread's calls wait for its GUI thread suspends the playing instance and resumes it at
// another sample rate while a block waits in such a call: neither waits for that block, the engine
// each new rate rebuilds is never deleted under a block (no report from the sanitizers), and the
// sound goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/LearntSlidersProject.h"
#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace host_lock {

constexpr std::int32_t kBlock = 256;
constexpr double kRate = 44100.0;
constexpr int kRounds = 20;

class SerialisingHost : public InProcessHost {
 public:
  explicit SerialisingHost(std::recursive_mutex& lock)
      : InProcessHost({.sampleRate = kRate, .blockSize = kBlock}), lock_(lock) {}

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override {
    const std::lock_guard hold(lock_);
    return InProcessHost::answer(opcode, index, value, ptr, opt);
  }

 private:
  std::recursive_mutex& lock_;
};

bool Near(float a, float b) { return std::fabs(a - b) < 1e-4f; }

// Each round, with its lock held, the host makes a second instance (VSTPluginMain, open, resume)
// and closes it, then does a save's work of its own and takes the first instance's chunk.
TEST(HostLockThreadTest, AHostHoldingItsCallbackLockToMakeCloseAndSaveNeverHangsThePlugin) {
  TempFolder folder;
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, LearntSlidersProject(false), folder.Path(), "Learnt.so");
  // Past any hang: the run ends there and the test fails.
  InFreshProcessWithin(120, [&] {
    std::recursive_mutex hostLock;
    SerialisingHost first(hostLock);
    {
      // As the host makes every instance (its entry calls run under a lock of their own).
      const std::lock_guard hold(hostLock);
      ASSERT_TRUE(first.load(plugin)) << first.error();
      first.start();
    }
    std::atomic<int> held{-1};  // the CC value the host sends; -1 sweeps
    RealTimePlayer player(
        first,
        [&](int b, std::vector<MidiEvent>& events) {
          const int h = held.load();
          const auto value = static_cast<std::uint8_t>(h < 0 ? (b * 3) % 128 : h);
          for (int k = 0; k < kLearntSliders; ++k)
            events.push_back({0, {0xB0, static_cast<std::uint8_t>(kFirstLearntCc + k), value}});
        },
        {.noteEvery = 0});
    for (int round = 0; round < kRounds; ++round) {
      {
        const std::lock_guard hold(hostLock);
        SerialisingHost second(hostLock);
        ASSERT_TRUE(second.load(plugin)) << second.error();
        second.start();
        second.close();
      }
      {
        const std::lock_guard hold(hostLock);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(first.getChunk(ChunkKind::program).empty());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_GT(first.calls(vst2::audioMasterAutomate), 0) << "no automation while playing";
    // A held value reaches the host and getParameter, with no idle call.
    held.store(100);
    const float level = 100.0f / 127.0f;
    EXPECT_TRUE(HostWaits(first, HostIdles::never,
                          [&] { return Near(first.getParameter(kLearntGain), level); }))
        << "getParameter stays at " << first.getParameter(kLearntGain);
    // The blocks after that send the host what waits for it.
    const int blocks = player.Blocks();
    ASSERT_TRUE(HostWaits(first, HostIdles::never, [&] { return player.Blocks() > blocks + 4; }));
    player.Stop();
    float last = -1.0f;
    for (const Automation& a : first.automations())
      if (a.index == kLearntGain) last = a.value;
    EXPECT_TRUE(Near(last, level)) << "the host last heard " << last;
    first.close();
  });
}

// A host that hands the plug-in's calls from its other threads to its GUI thread: each waits until
// the GUI thread serves it (between its own work).
class GuiServedHost : public InProcessHost {
 public:
  GuiServedHost() : InProcessHost({.sampleRate = kRate, .blockSize = kBlock}) {}
  // GUI thread: the calls waiting so far go on.
  void Serve() {
    const std::lock_guard hold(lock_);
    served_ = asked_;
    wake_.notify_all();
  }
  // From now on no call waits.
  void ServeAll() {
    const std::lock_guard hold(lock_);
    all_ = true;
    wake_.notify_all();
  }
  bool CallWaits() const {
    const std::lock_guard hold(lock_);
    return served_ < asked_;
  }

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override {
    if (std::this_thread::get_id() != gui_) {
      std::unique_lock hold(lock_);
      const std::uint64_t ticket = ++asked_;
      wake_.wait(hold, [&] { return all_ || served_ >= ticket; });
    }
    return InProcessHost::answer(opcode, index, value, ptr, opt);
  }

 private:
  const std::thread::id gui_ = std::this_thread::get_id();
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::uint64_t asked_ = 0;
  std::uint64_t served_ = 0;
  bool all_ = false;
};

// The GUI thread serves the host's calls until `done`; false after 10 s.
bool ServeUntil(GuiServedHost& host, const std::function<bool()>& done) {
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10); !done();) {
    if (std::chrono::steady_clock::now() > until) return false;
    host.Serve();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Each round, a few blocks after the last, while the audio thread waits in a call to the host,
// the GUI thread suspends, sets the other rate and resumes before it serves that call. A plug-in
// whose block made that call inside its hand-shake with suspend and resume would wait 5 s in each
// and then rebuild under that block.
TEST(HostLockThreadTest, SuspendAndResumeAtANewRateWhileABlockWaitsForTheHostWaitForNoBlock) {
  TempFolder folder;
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, LearntSlidersProject(false), folder.Path(), "Rates.so");
  // A hang guard: a suspend and resume wait for no host call, only for their rebuilds' work, on a
  // busy two-core machine (the sanitizers' builds run it several times slower); far from the 5 s
  // a call once waited for the host.
  constexpr double kRoundBoundMs = kSanitizerBuild ? 4000.0 : 2500.0;
  constexpr int kRateRounds = 4;
  InFreshProcessWithin(120, [&] {
    GuiServedHost host;
    ASSERT_TRUE(host.load(plugin)) << host.error();
    host.start();
    // The left output is the input.
    RealTimePlayer player(host, {}, {.noteEvery = 0, .input = 0.5f});
    double slowest = 0.0;
    for (int round = 0; round < kRateRounds; ++round) {
      const int blocks = player.Blocks();
      ASSERT_TRUE(ServeUntil(host, [&] { return player.Blocks() > blocks + 8; }));
      for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
           !host.CallWaits() && std::chrono::steady_clock::now() < until;)
        std::this_thread::yield();
      ASSERT_TRUE(host.CallWaits()) << "the blocks call the host for the time";
      const auto start = std::chrono::steady_clock::now();
      host.suspend();
      host.setSampleRate(round % 2 == 0 ? 48000.0 : kRate);
      host.resume();
      slowest = std::max(slowest, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
    }
    const int resumed = player.Blocks();
    ASSERT_TRUE(ServeUntil(host, [&] { return player.Blocks() > resumed + 40; }));
    host.ServeAll();
    player.Stop();
    RecordProperty("slowestSuspendAndResumeMs", static_cast<int>(slowest));
    EXPECT_LT(slowest, kRoundBoundMs) << "ms of the slowest suspend and resume";
    EXPECT_EQ(player.SilentFrom(player.Blocks() - 20), 0) << "the sound did not come back";
    host.close();
  });
}

}  // namespace host_lock
}  // namespace
}  // namespace quillon::test
