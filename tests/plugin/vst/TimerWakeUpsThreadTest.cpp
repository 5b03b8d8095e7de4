// How often the plug-in's own timer thread wakes, through quillon.so: three instances play learnt
// MIDI CC on audio threads of their own. While the host idles every instance, and while nothing
// plays, the timer has nothing to tick and sleeps; once the host stops idling them, it takes over.
// Its wake-ups are the kernel's count of the thread's voluntary context switches.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/timer/TimerThread.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/LearntSlidersProject.h"
#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadWakeUps.h"

namespace quillon::test {
namespace {
namespace timer_wake_ups {

constexpr int kInstances = 3;
// What the timer may take to notice a host that stopped idling.
constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr auto kMeasured = std::chrono::milliseconds(1000);

std::int64_t TimerThreadWakeUps() { return ThreadsNamedWakeUps(platform::kTimerThreadName); }

// The timer thread's wake-ups in kMeasured, the host's main thread meanwhile idling every instance
// every 20 ms when `idle`, else only waiting. First, when `asleep`, waits (idling as then) until
// the timer has gone to sleep: for longer than a few of its polls; else for kSettle, as the timer
// takes over from a host that stopped idling.
std::int64_t TimerWakeUps(std::array<std::unique_ptr<InProcessHost>, kInstances>& hosts, bool idle,
                          bool asleep) {
  const auto idling = [&] {
    if (idle)
      for (auto& host : hosts) host->dispatch(vst2::effIdle);
  };
  const auto idleFor = [&](std::chrono::milliseconds span) {
    for (const auto end = std::chrono::steady_clock::now() + span;
         std::chrono::steady_clock::now() < end;) {
      idling();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  if (asleep) {
    EXPECT_TRUE(ThreadsFellAsleep(TimerThreadWakeUps, 10 * platform::kTimerThreadPoll,
                                  std::chrono::seconds(10), idling))
        << "the timer still woke after 10 s";
  } else {
    idleFor(kSettle);
  }
  const std::int64_t before = TimerThreadWakeUps();
  idleFor(kMeasured);
  return TimerThreadWakeUps() - before;
}

TEST(TimerWakeUpsThreadTest, TheTimerSleepsWhileTheHostIdlesEveryInstanceAndWhileNothingPlays) {
  TempFolder folder;
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, LearntSlidersProject(false), folder.Path(), "Learnt.so");
  std::array<std::unique_ptr<InProcessHost>, kInstances> hosts;
  std::vector<std::unique_ptr<RealTimePlayer>> players;
  for (auto& host : hosts) {
    host = std::make_unique<InProcessHost>(HostOptions{.sampleRate = 44100.0, .blockSize = 256});
    ASSERT_TRUE(host->load(plugin)) << host->error();
    host->start();
    host->dispatch(vst2::effIdle);
    players.push_back(std::make_unique<RealTimePlayer>(
        *host,
        [](int b, std::vector<MidiEvent>& events) {
          for (int k = 0; k < kLearntSliders; ++k)
            events.push_back({0,
                              {0xB0, static_cast<std::uint8_t>(kFirstLearntCc + k),
                               static_cast<std::uint8_t>((b * 3) % 128)}});
        },
        RealTimePlay{.noteEvery = 0}));
  }
  const std::int64_t idled = TimerWakeUps(hosts, true, true);
  const std::int64_t unattended = TimerWakeUps(hosts, false, false);
  players.clear();
  const std::int64_t silent = TimerWakeUps(hosts, false, true);
  RecordProperty("wakeUpsIdled", static_cast<int>(idled));
  RecordProperty("wakeUpsUnattended", static_cast<int>(unattended));
  RecordProperty("wakeUpsSilent", static_cast<int>(silent));
  // A timer that polled at its interval (8 ms) would wake 125 times a second in each.
  EXPECT_LE(idled, 10) << "while the host idled every instance";
  EXPECT_LE(silent, 5) << "while nothing played";
  EXPECT_GE(unattended, 10) << "the timer did not take over from a host that stopped idling";
  for (auto& host : hosts) host->close();
}

}  // namespace timer_wake_ups
}  // namespace
}  // namespace quillon::test
