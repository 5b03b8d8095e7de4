// A "Monitor" prints every change of its input's state to the editor. With no editor open to
// collect the prints (a host that never calls idle), they pile up in the queue from the audio
// thread; the audio thread still allocates nothing, takes no lock and calls no file, however
// many notes it plays.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/ThreadCallWatch.h"
#include "tests/plugin/support/WatchedHost.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace monitor_prints_thread_test {

constexpr std::int32_t kBlock = 32;
constexpr std::int32_t kChords = 100;  // about 70 KB of prints

TEST(MonitorPrintsThreadTest, PrintsNobodyCollectsCostTheAudioThreadNoCalls) {
  if (!ThreadCallWatch::Available())
    GTEST_SKIP() << "the sanitizer keeps its own definitions of the C library's entries";
  const TempFolder folder;
  // A release of 0 V lasts 7 ms, so each chord ends before the next.
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN,
                    projectwriter::WriteSynthProject(
                        {.midi = true, .releaseVolts = 0, .sum = projectwriter::VoiceSum::monitor}),
                    folder.Path(), "Monitored.so");
  WatchedHost host({.sampleRate = 44100.0, .blockSize = kBlock});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  AudioBlock block = host.makeBlock(kBlock);
  std::vector<MidiEvent> on, off;
  for (std::uint8_t k = 0; k < 6; ++k) {
    on.push_back({k, {0x90, static_cast<std::uint8_t>(48 + 5 * k), 100}});
    off.push_back({k, {0x80, static_cast<std::uint8_t>(48 + 5 * k), 0}});
  }
  host.run(block, on);  // the host's event storage grows once, outside the count
  ThreadCalls counted;
  {
    const ThreadCallWatch watch;
    const ThreadCallWatch::Counting counting;
    for (std::int32_t c = 0; c < kChords; ++c) {
      host.run(block, on);
      host.run(block, off);
      for (std::int32_t b = 0; b < 12; ++b) host.run(block);
    }
    counted = watch.Counted();
  }
  EXPECT_EQ(counted.allocations, 0);
  EXPECT_EQ(counted.locks, 0);
  EXPECT_EQ(counted.opens + counted.reads + counted.writes, 0);
}

}  // namespace monitor_prints_thread_test
}  // namespace
}  // namespace quillon::test
