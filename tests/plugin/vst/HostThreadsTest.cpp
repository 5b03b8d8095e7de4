// quillon.so driven from the threads real hosts use: built on a loader thread, driven from the
// host's main thread, automated from the audio thread, its chunk saved and restored from a
// worker; and instances on separate GUI threads that come and go while the others tick.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/ParameterProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/HostProjects.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

using namespace vst2;

constexpr std::int32_t kKnobs = 9;
constexpr std::int32_t kPrograms = 8;
constexpr std::int32_t kAutomatedProgram = 3;

// Normalised values the host sets: exact in binary, distinct from every stored one.
float HostValue(std::int32_t knob, std::int32_t round) {
  return static_cast<float>(knob + 1) / 16.0f + static_cast<float>(round) / 256.0f;
}

void OnThread(const std::function<void()>& call) { std::thread(call).join(); }

// As an audio thread: changes the program, lets the engine take it, then automates every knob
// with no block after.
void ChangeProgramThenAutomateEveryKnob(InProcessHost& host) {
  host.dispatch(effSetProgram, 0, kAutomatedProgram);
  for (int i = 0; i < 4; ++i) {
    AudioBlock block = host.makeBlock(64);
    host.run(block);
  }
  for (std::int32_t k = 0; k < kKnobs; ++k) host.setParameter(k, HostValue(k, 0));
}

class HostThreadsTest : public testing::Test {
 protected:
  std::filesystem::path Knobs() {
    ParameterProjectOptions options;
    options.parameters = kKnobs;
    options.programCount = kPrograms;
    return BundleForTest(QUILLON_PLUGIN, WriteParameterProject(options), folder_.Path(),
                         "Knobs.so");
  }
  TempFolder folder_;
};

// Every value of every program after the bank saved and restored from a worker thread is the
// one the host left, though no idle call and no block ran between the automation and the save.
TEST_F(HostThreadsTest,
       AnInstanceDrivenFromLoaderMainAudioAndWorkerThreadsKeepsEveryValueThreadTest) {
  const std::filesystem::path library = Knobs();
  InProcessHost host;
  OnThread([&] { ASSERT_TRUE(host.load(library)) << host.error(); });  // the host's loader thread
  ASSERT_EQ(host.effect()->numParams, kKnobs);
  ASSERT_EQ(host.effect()->numPrograms, kPrograms);
  host.start();  // main thread from here on

  OnThread([&] { ChangeProgramThenAutomateEveryKnob(host); });  // the audio thread
  std::vector<std::uint8_t> bank;
  OnThread([&] { bank = host.getChunk(ChunkKind::bank); });

  // While blocks and idle calls run on their threads, the main thread moves every knob and a
  // worker saves and restores a preset over and over.
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    for (int round = 1; !stop.load(); ++round) {
      AudioBlock block = host.makeBlock(64);
      host.run(block);
      if (round % 3 == 0) host.setParameter(round % kKnobs, HostValue(round % kKnobs, round % 7));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread worker([&] {
    for (int i = 0; i < 20 && !stop.load(); ++i) {
      const std::vector<std::uint8_t> preset = host.getChunk(ChunkKind::program);
      EXPECT_EQ(host.setChunk(preset, ChunkKind::program), 1);
    }
  });
  for (int round = 0; round < 60; ++round) {
    host.setParameter(round % kKnobs, HostValue(round % kKnobs, 5));
    host.dispatch(effIdle);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  worker.join();
  stop.store(true);
  audio.join();

  std::intptr_t restored = 0;
  OnThread([&] { restored = host.setChunk(bank, ChunkKind::bank); });
  ASSERT_EQ(restored, 1);
  for (std::int32_t p = 0; p < kPrograms; ++p) {
    host.dispatch(effSetProgram, 0, p);
    ASSERT_EQ(host.dispatch(effGetProgram), p);
    for (std::int32_t k = 0; k < kKnobs; ++k) {
      const float expected =
          p == kAutomatedProgram ? HostValue(k, 0) : StoredKnobValue(k, p) / 100.0f;
      EXPECT_FLOAT_EQ(host.getParameter(k), expected) << "program " << p << " knob " << k;
    }
  }
  host.dispatch(effSetProgram, 0, kAutomatedProgram);
  EXPECT_EQ(host.parameterDisplay(0), "6.25")
      << "the document holds the value, not only the host's copy";
  host.close();
}

// The audio thread changes the program, the engine takes it, then the audio thread automates
// every knob and no block follows. An idle tick on the main thread reads the program change (the
// document then shows that program's stored values) before the engine has taken the knobs: the
// host still reads, saves and restores its own values.
TEST_F(HostThreadsTest,
       ATickBetweenTheAudioThreadsProgramChangeAndItsKnobsKeepsTheKnobsThreadTest) {
  const std::filesystem::path library = Knobs();
  InProcessHost host;
  ASSERT_TRUE(host.load(library)) << host.error();
  host.start();
  host.dispatch(effIdle);  // the main thread is the document's from here on
  OnThread([&] { ChangeProgramThenAutomateEveryKnob(host); });  // the audio thread
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    host.dispatch(effIdle);
  }
  ASSERT_EQ(host.dispatch(effGetProgram), kAutomatedProgram);
  for (std::int32_t k = 0; k < kKnobs; ++k)
    EXPECT_FLOAT_EQ(host.getParameter(k), HostValue(k, 0)) << "knob " << k;

  const std::vector<std::uint8_t> bank = host.getChunk(ChunkKind::bank);
  InProcessHost other;
  ASSERT_TRUE(other.load(library)) << other.error();
  ASSERT_EQ(other.setChunk(bank, ChunkKind::bank), 1);
  other.dispatch(effSetProgram, 0, kAutomatedProgram);
  for (std::int32_t k = 0; k < kKnobs; ++k)
    EXPECT_FLOAT_EQ(other.getParameter(k), HostValue(k, 0)) << "saved knob " << k;
}

// The host sets every knob on its audio thread, then loads a bank on its main thread before the
// next block: the bank is newer, so neither the engine nor a tick brings the older knobs back.
TEST_F(HostThreadsTest, ABankLoadedAfterTheAudioThreadSetTheKnobsKeepsItsOwnValuesThreadTest) {
  const std::filesystem::path library = Knobs();
  InProcessHost host;
  ASSERT_TRUE(host.load(library)) << host.error();
  host.start();
  host.dispatch(effIdle);
  const std::vector<std::uint8_t> bank = host.getChunk(ChunkKind::bank);
  OnThread([&] {
    for (std::int32_t k = 0; k < kKnobs; ++k) host.setParameter(k, HostValue(k, 0));
  });
  ASSERT_EQ(host.setChunk(bank, ChunkKind::bank), 1);
  for (int i = 0; i < 3; ++i) {
    AudioBlock block = host.makeBlock(64);
    host.run(block);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    host.dispatch(effIdle);
  }
  for (std::int32_t k = 0; k < kKnobs; ++k)
    EXPECT_FLOAT_EQ(host.getParameter(k), StoredKnobValue(k, 0) / 100.0f) << "knob " << k;
  EXPECT_EQ(host.parameterDisplay(0), "0");
}

// A host that never sends effIdle: an instance built on a loader thread and driven from the
// main thread still saves the knobs its main thread set before the engine ran.
TEST_F(HostThreadsTest, AHostWithoutIdleCallsSavesWhatItsMainThreadSetThreadTest) {
  const std::filesystem::path library = Knobs();
  InProcessHost source;
  OnThread([&] { ASSERT_TRUE(source.load(library)) << source.error(); });
  source.open();
  for (std::int32_t k = 0; k < kKnobs; ++k) source.setParameter(k, HostValue(k, 1));
  const std::vector<std::uint8_t> bank = source.getChunk(ChunkKind::bank);

  InProcessHost target;
  ASSERT_TRUE(target.load(library)) << target.error();
  ASSERT_EQ(target.setChunk(bank, ChunkKind::bank), 1);
  for (std::int32_t k = 0; k < kKnobs; ++k)
    EXPECT_FLOAT_EQ(target.getParameter(k), HostValue(k, 1)) << k;
}

// Two hosts' GUI threads each open, idle (so the 24 ms timer ticks) and close an instance, 200
// times, while the other does the same: a thread's timer ticks only its own instances.
TEST_F(HostThreadsTest, InstancesOnTwoGuiThreadsComeAndGoWhileTheOtherTicksThreadTest) {
  const std::filesystem::path library =
      BundleForTest(QUILLON_PLUGIN, WriteHostProject(), folder_.Path(), "Thru.so");
  InProcessHost keeper;  // keeps the library loaded between the instances
  ASSERT_TRUE(keeper.load(library)) << keeper.error();
  std::atomic<int> built{0};
  const auto gui = [&] {
    for (int i = 0; i < 200; ++i) {
      InProcessHost host;
      if (!host.load(library)) continue;
      ++built;
      host.open();
      const auto until =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(i % 10 == 0 ? 30 : 1);
      do host.dispatch(effIdle);
      while (std::chrono::steady_clock::now() < until);
      host.close();
    }
  };
  std::thread first(gui), second(gui);
  first.join();
  second.join();
  EXPECT_EQ(built.load(), 400);
}

}  // namespace
}  // namespace quillon::test
