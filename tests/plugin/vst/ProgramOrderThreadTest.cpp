// A program change takes its place in the one order of changes when it is made, whatever thread or
// MIDI program change makes it: with 32-frame blocks back to back on the host's audio thread,
// rounds of effSetProgram racing on two and three threads, and a MIDI program change racing the
// opener's call, each ending on one more call: that last call is heard, effGetProgram gives it,
// the program's own Cutoff is read back and a program chunk holds it. And a project that makes the
// Program host control public reads back and shows the program that plays.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/ProbeProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace program_order {

using namespace vst2;

constexpr std::int32_t kBlock = 32;
constexpr std::int32_t kPrograms = 4;
constexpr int kRounds = kSanitizerBuild ? 60 : 250;
// Blocks after the last call before it is checked: the GUI-to-DSP queue is served every 441
// samples, 14 blocks of 32.
constexpr int kSettleBlocks = 40;

// Program p's Cutoff (0..100) holds p / 4: the probe's level output and getParameter(0).
float CutoffOf(std::int32_t program) { return static_cast<float>(program) / 400.0f; }

// The host's audio thread: blocks of 32 back to back, each carrying the MIDI program change a
// round asked for, the last block's level kept.
class BackToBackBlocks {
 public:
  explicit BackToBackBlocks(InProcessHost& host) : host_(host) {
    thread_ = std::thread([this] { Play(); });
  }
  ~BackToBackBlocks() {
    stop_.store(true);
    thread_.join();
  }
  BackToBackBlocks(const BackToBackBlocks&) = delete;
  BackToBackBlocks& operator=(const BackToBackBlocks&) = delete;

  // A MIDI program change in the next block; returns once that block ran.
  void SendProgramChange(std::int32_t program) {
    const long before = blocks_.load();
    midiProgram_.store(program);
    while (blocks_.load() < before + 2) std::this_thread::yield();
  }
  // The level of the last block, once `count` more blocks ran.
  float LevelAfter(int count) {
    const long until = blocks_.load() + count;
    while (blocks_.load() < until) std::this_thread::yield();
    return level_.load();
  }

 private:
  void Play() {
    AudioBlock block = host_.makeBlock(kBlock);
    while (!stop_.load()) {
      std::vector<MidiEvent> events;
      const std::int32_t program = midiProgram_.exchange(-1);
      if (program >= 0) events.push_back({0, {0xC0, static_cast<std::uint8_t>(program)}});
      host_.run(block, events);
      // The level is the same over the block unless a change lands inside it.
      level_.store(block.outputs[kProbeLevel].front());
      blocks_.fetch_add(1);
    }
  }

  InProcessHost& host_;
  std::atomic<std::int32_t> midiProgram_{-1};
  std::atomic<float> level_{-1.0f};
  std::atomic<long> blocks_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Who makes the calls of a round: threads other than the opener's racing (2 or 3), or a MIDI
// program change racing the opener's call; and who makes the last call.
enum class Racers { twoThreads, threeThreads, midiAgainstOpener };
enum class Last { anotherThread, opener, midi };

struct Race {
  const char* name;
  Racers racers;
  Last last;
};

class ProgramOrderThreadTest : public testing::Test {
 protected:
  std::filesystem::path Probe(bool publicProgram) {
    return BundleForTest(QUILLON_PROBE_PLUGIN,
                         WriteProbeProject({.publicProgram = publicProgram, .midiPrograms = true}),
                         folder_.Path(), publicProgram ? "PublicProgram.so" : "Probe.so");
  }
  TempFolder folder_;
};

TEST_F(ProgramOrderThreadTest, TheLastProgramCallWinsInEveryCopyWhateverRacedIt) {
  const std::filesystem::path probe = Probe(false);
  const Race races[] = {
      {"two threads, then a third", Racers::twoThreads, Last::anotherThread},
      {"two threads, then the opener", Racers::twoThreads, Last::opener},
      {"three threads, then a fourth", Racers::threeThreads, Last::anotherThread},
      {"MIDI against the opener, then the opener", Racers::midiAgainstOpener, Last::opener},
      {"MIDI against the opener, then MIDI", Racers::midiAgainstOpener, Last::midi},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.name);
    InProcessHost host({.blockSize = kBlock});
    ASSERT_TRUE(host.load(probe)) << host.error();
    InProcessHost other({.blockSize = kBlock});
    ASSERT_TRUE(other.load(probe)) << other.error();
    host.start();
    BackToBackBlocks blocks(host);
    const auto select = [&](std::int32_t program) { host.dispatch(effSetProgram, 0, program); };
    int unheard = 0, unread = 0, unreadValue = 0, unsaved = 0;
    for (int round = 0; round < kRounds; ++round) {
      // The racers choose different programs; the last call repeats one of theirs (the one a
      // block may apply late), or, by MIDI, the other one.
      const int n = race.racers == Racers::threeThreads ? 3 : 2;
      std::vector<std::int32_t> chosen;
      for (int t = 0; t < n; ++t) chosen.push_back((round + t) % kPrograms);
      const std::int32_t last = chosen[static_cast<std::size_t>(round / 2 % n)];
      std::atomic<int> ready{0};
      std::vector<std::thread> threads;
      const auto atOnce = [&] {
        ready.fetch_add(1);
        while (ready.load() < n) std::this_thread::yield();
      };
      if (race.racers == Racers::midiAgainstOpener) {
        threads.emplace_back([&] {
          atOnce();
          blocks.SendProgramChange(chosen[0]);
        });
        atOnce();
        select(chosen[1]);
      } else {
        for (int t = 0; t < n; ++t)
          threads.emplace_back([&, t] {
            atOnce();
            select(chosen[static_cast<std::size_t>(t)]);
          });
      }
      for (std::thread& thread : threads) thread.join();
      if (race.last == Last::anotherThread) std::thread([&] { select(last); }).join();
      if (race.last == Last::opener) select(last);
      if (race.last == Last::midi) blocks.SendProgramChange(last);
      if (blocks.LevelAfter(kSettleBlocks) != CutoffOf(last)) ++unheard;
      if (host.dispatch(effGetProgram) != last) ++unread;
      if (host.getParameter(0) != CutoffOf(last)) ++unreadValue;
      if (round % 4 == 0 &&
          (other.setChunk(host.getChunk(ChunkKind::program), ChunkKind::program) != 1 ||
           other.getParameter(0) != CutoffOf(last)))
        ++unsaved;
    }
    EXPECT_EQ(unheard, 0) << "rounds where the last call was not heard";
    EXPECT_EQ(unread, 0) << "rounds where effGetProgram was not the last call's";
    EXPECT_EQ(unreadValue, 0) << "rounds where the last call's program value was not read back";
    EXPECT_EQ(unsaved, 0) << "rounds where the chunk did not hold the last call's program";
  }
}

// The Program control (host index 1, after the persistent Cutoff) reads back program / 127 and
// shows the program's number, whichever road chose it: effSetProgram on the opener's thread and
// on another, a MIDI program change, and the control itself; a value set on it selects the
// program it reads back as.
TEST_F(ProgramOrderThreadTest, APublicProgramControlReadsBackAndShowsTheProgramThatPlays) {
  InProcessHost host({.blockSize = kBlock});
  ASSERT_TRUE(host.load(Probe(true))) << host.error();
  constexpr std::int32_t kProgramIndex = 1;
  ASSERT_EQ(host.effect()->numParams, 2);
  ASSERT_EQ(host.parameterName(kProgramIndex), "Program");
  host.start();
  const auto run = [&](std::vector<MidiEvent> events = {}) {
    for (int b = 0; b < kSettleBlocks; ++b) {
      AudioBlock block = host.makeBlock(kBlock);
      host.run(block, events);
      events.clear();
    }
  };
  run();
  struct Step {
    const char* road;
    std::int32_t program;
  };
  const Step steps[] = {{"opener", 3},  {"other thread", 2},          {"MIDI", 1},
                        {"control", 3}, {"control, other thread", 0}, {"opener", 2}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.road) + " " + std::to_string(step.program));
    const std::string road = step.road;
    const float value = static_cast<float>(step.program) / 127.0f;
    if (road == "opener") host.dispatch(effSetProgram, 0, step.program);
    if (road == "other thread")
      std::thread([&] { host.dispatch(effSetProgram, 0, step.program); }).join();
    if (road == "control") host.setParameter(kProgramIndex, value);
    if (road == "control, other thread")
      std::thread([&] { host.setParameter(kProgramIndex, value); }).join();
    run(road == "MIDI"
            ? std::vector<MidiEvent>{{0, {0xC0, static_cast<std::uint8_t>(step.program)}}}
            : std::vector<MidiEvent>{});
    EXPECT_EQ(host.dispatch(effGetProgram), step.program);
    EXPECT_EQ(host.getParameter(kProgramIndex), value);
    EXPECT_EQ(host.text(effGetParamDisplay, kProgramIndex).text, std::to_string(step.program));
    EXPECT_FLOAT_EQ(host.getParameter(0), CutoffOf(step.program)) << "the program that plays";
    AudioBlock block = host.makeBlock(kBlock);
    host.run(block);
    EXPECT_EQ(block.outputs[kProbeLevel].back(), CutoffOf(step.program));
  }
}

}  // namespace program_order
}  // namespace
}  // namespace quillon::test
