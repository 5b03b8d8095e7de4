// quillon.so calls the host only where hosts expect it, in a host that records on which thread and
// inside which of its own calls each automation and display update arrives. The host plays on its
// audio thread with MIDI that moves a learnt slider and switches programs, while its main thread
// keeps asking for values, texts, the program and the chunk, and idles now and then: a display
// update never comes on the audio thread, automation there only at a block's start, and neither
// inside a call in which the host asks for something; both still come, the newest value last.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/GainProgramsProject.h"
#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace host_call_places {

using namespace vst2;

constexpr std::uint8_t kCc = 7;

// What the calling thread is doing for the host: its audio thread's blocks (the player runs only
// blocks), or one of its main thread's calls.
enum class Inside { nothing, block, query, command };
thread_local Inside tInside = Inside::nothing;
// The block's callbacks so far other than automation.
thread_local int tBlockCallbacks = 0;

struct Arrival {
  std::int32_t opcode;
  Inside inside;
  bool afterOtherCallbacks;  // of the same block
};

class RecordingHost : public InProcessHost {
 public:
  using InProcessHost::InProcessHost;
  std::vector<Arrival> Arrivals() const {
    const std::lock_guard hold(lock_);
    return arrivals_;
  }

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override {
    if (opcode == audioMasterAutomate || opcode == audioMasterUpdateDisplay) {
      const std::lock_guard hold(lock_);
      arrivals_.push_back({opcode, tInside, tInside == Inside::block && tBlockCallbacks > 0});
    } else if (tInside == Inside::block) {
      ++tBlockCallbacks;
    }
    return InProcessHost::answer(opcode, index, value, ptr, opt);
  }

 private:
  mutable std::mutex lock_;
  std::vector<Arrival> arrivals_;
};

template <typename Call>
void As(Inside kind, const Call& call) {
  tInside = kind;
  call();
  tInside = Inside::nothing;
}

TEST(HostCallPlacesThreadTest, DisplayAndAutomationComeOnlyWhereAndWhenHostsExpectThem) {
  TempFolder folder;
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, GainProgramsProject(kCc), folder.Path(), "Places.so");
  RecordingHost host({.sampleRate = 44100.0, .blockSize = 256});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  ASSERT_EQ(host.effect()->numPrograms, kGainPrograms);
  host.start();
  // A CC every other block (a sweep, then a held value) and a program change every 40 blocks
  // until the value is held.
  constexpr int kSweep = 240, kHeldFor = 60;
  constexpr std::uint8_t kHeld = 100;
  std::atomic<bool> holding{false};
  RealTimePlayer player(
      host,
      [&](int b, std::vector<MidiEvent>& events) {
        tInside = Inside::block;
        tBlockCallbacks = 0;
        const bool held = holding.load();
        if (!held && b % 40 == 20)
          events.push_back({0, {0xC0, static_cast<std::uint8_t>((b / 40) % kGainPrograms)}});
        else if (b % 2 == 0)
          events.push_back(
              {0, {0xB0, kCc, held ? kHeld : static_cast<std::uint8_t>((b * 5) % 128)}});
      },
      {.noteEvery = 0});
  const auto ask = [&] {
    As(Inside::query, [&] {
      host.getParameter(0);
      host.parameterDisplay(0);
      host.parameterName(0);
      host.dispatch(effGetProgram);
      host.programName();
      EXPECT_FALSE(host.getChunk(ChunkKind::program).empty());
    });
  };
  const auto run = [&](int until) {
    for (int round = 1; player.Blocks() < until; ++round) {
      ask();
      if (round % 10 == 0) As(Inside::command, [&] { host.dispatch(effIdle); });
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  };
  run(kSweep);
  holding.store(true);
  run(kSweep + kHeldFor);
  player.Stop();
  // What waits goes with the main thread's next idle calls.
  const float level = static_cast<float>(kHeld) / 127.0f;
  const auto lastAutomated = [&] {
    float last = -1.0f;
    for (const Automation& a : host.automations())
      if (a.index == 0) last = a.value;
    return last;
  };
  for (int i = 0; i < 50 && std::fabs(lastAutomated() - level) > 1e-4f; ++i) {
    As(Inside::command, [&] { host.dispatch(effIdle); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  ask();

  int displays = 0, automations = 0, displaysOnTheAudioThread = 0, insideQueries = 0,
      automationsMidBlock = 0;
  for (const Arrival& a : host.Arrivals()) {
    const bool display = a.opcode == audioMasterUpdateDisplay;
    ++(display ? displays : automations);
    displaysOnTheAudioThread += display && a.inside == Inside::block;
    insideQueries += a.inside == Inside::query;
    automationsMidBlock += !display && a.afterOtherCallbacks;
  }
  RecordProperty("displays", displays);
  RecordProperty("automations", automations);
  EXPECT_EQ(displaysOnTheAudioThread, 0) << "of " << displays << " display updates";
  EXPECT_EQ(insideQueries, 0) << "of " << displays + automations << " calls";
  EXPECT_EQ(automationsMidBlock, 0) << "of " << automations << " automations";
  EXPECT_GT(displays, 0) << "the host was never told to show a new program";
  EXPECT_GT(automations, 0);
  EXPECT_NEAR(lastAutomated(), level, 1e-4f) << "the host last heard another value";
  host.close();
}

}  // namespace host_call_places
}  // namespace
}  // namespace quillon::test
