// Hosts that make and close instances on two threads at once (a saved song opened while a
// scanner runs, two songs at once), through quillon.so: in each round one thread closes the only
// instance as the other makes the next one and plays it, MIDI controllers on every block and a
// monitor printing them, so that the ticks of our timer thread have work and the worker has the
// engine's log to poll. Neither of our threads meets an instance that went (the sanitizers see
// it), and each instance plays.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "tests/plugin/support/LearntSlidersProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace instances_on_two_threads {

constexpr int kRounds = 40;
constexpr std::int32_t kFrames = 256;
constexpr int kBlocks = 24;  // past the sound after which blocks wake our timer for a tick

// Made, resumed and played with the gain slider's controller at 100: the right output's level
// (-1 when the instance was not made).
float MakeAndPlay(InProcessHost& host, const std::filesystem::path& plugin) {
  if (!host.load(plugin)) return -1.0f;
  host.start();
  float level = 0.0f;
  for (int b = 0; b < kBlocks; ++b) {
    std::vector<MidiEvent> events;
    events.push_back({0, {0xB0, kFirstLearntCc, 100}});
    for (int k = 1; k < kLearntSliders; ++k)
      events.push_back({k,
                        {0xB0, static_cast<std::uint8_t>(kFirstLearntCc + k),
                         static_cast<std::uint8_t>((b * 5 + k) % 128)}});
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block, events);
    level = std::abs(block.outputs[1][kFrames - 1]);
  }
  return level;
}

TEST(InstancesOnTwoThreadsThreadTest, InstancesClosedAsOthersAreMadeOnAnotherThreadThreadTest) {
  TempFolder folder;
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, LearntSlidersProject(true), folder.Path(), "Learnt.so");
  // The library stays loaded between the instances, as in a host that keeps it.
  void* library = ::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  // Round r closes the instance in hosts[r % 2], made on the same thread a round before, and
  // makes the next one into hosts[(r + 1) % 2].
  std::array<std::unique_ptr<InProcessHost>, 2> hosts;
  std::array<float, kRounds + 1> levels{};
  hosts[0] = std::make_unique<InProcessHost>();
  levels[0] = MakeAndPlay(*hosts[0], plugin);
  std::barrier roundStart(2);
  const auto takeTurns = [&](int parity) {
    for (int r = 0; r < kRounds; ++r) {
      roundStart.arrive_and_wait();
      if (r % 2 == parity) {
        hosts[r % 2]->close();
        hosts[r % 2].reset();
      } else {
        auto host = std::make_unique<InProcessHost>();
        levels[r + 1] = MakeAndPlay(*host, plugin);
        hosts[(r + 1) % 2] = std::move(host);
      }
    }
  };
  std::thread other(takeTurns, 1);
  takeTurns(0);
  other.join();
  hosts[kRounds % 2]->close();
  hosts = {};
  ::dlclose(library);
  for (int r = 0; r <= kRounds; ++r)
    EXPECT_NEAR(levels[r], 100.0f / 127.0f, 1e-3f) << "instance " << r;  // 10 V x 100 / 127
}

}  // namespace instances_on_two_threads
}  // namespace
}  // namespace quillon::test
