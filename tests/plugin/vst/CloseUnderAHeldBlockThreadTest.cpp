// A host closes an instance while its audio thread is held inside a block: an older-SDK module of
// the project calls the host from its Process, and the host does not answer (a debugger, a hung
// call). Suspend and close each wait their bounded time and return; nothing of the instance is
// freed under the block, which goes on once let go (no report from the sanitizers); then the
// instance is taken down off the audio thread, and its recorder's take is finished: also when the
// host unloads the plug-in, or quits, right after the block returns.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/files/LittleEndian.h"
#include "platform/threads/Locks.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/OlderSdkModules.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace close_under_block {

constexpr std::int32_t kFrames = 256;
constexpr std::int32_t kBlocksBefore = 12;
// What "QN Older2 Asker" asks in each Process.
constexpr std::int32_t kAskerIndex = 0x514E;

// Once armed, holds the next call of the asker (on the audio thread) until let go.
class HoldingHost : public InProcessHost {
 public:
  HoldingHost() : InProcessHost({.sampleRate = 44100.0, .blockSize = kFrames}) {}
  void Arm() { armed_.store(true); }
  bool Holding() { return held_.try_acquire_for(std::chrono::seconds(20)); }
  void LetGo() { letGo_.release(); }

 protected:
  std::intptr_t answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                       float opt) override {
    if (opcode == vst2::audioMasterVendorSpecific && index == kAskerIndex &&
        armed_.exchange(false)) {
      held_.release();
      static_cast<void>(letGo_.try_acquire_for(std::chrono::seconds(60)));
    }
    return InProcessHost::answer(opcode, index, value, ptr, opt);
  }

 private:
  std::atomic<bool> armed_{false};
  std::binary_semaphore held_{0};
  std::binary_semaphore letGo_{0};
};

// The asker between the input and the right output; a "Wave Recorder" of take.wav (16 bits) of
// the host's input, until the engine stops.
void AskerAndRecorder(PlayThroughParts& p) {
  ModuleRecord& asker =
      AddOlder(p, u"QN Older2 Asker", 8, u"quillon_test_older2_asker.qnp", GainPins(), true);
  p.Wire(*p.thru.plugs[1], *asker.plugs[0]);
  p.Wire(*asker.plugs[2], *p.after.plugs[0]);
  ModuleRecord& w = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
  p.Store(*w.plugs[2], u"take");
  p.Store(*w.plugs[3], u"0");
  p.Store(*w.plugs[4], u"0");
  p.Wire(p.audioIn, *w.plugs[0]);
}

// A block of a ramp (never a still signal the modules could sleep through).
void Play(InProcessHost& host) {
  AudioBlock block = host.makeBlock(kFrames);
  for (std::int32_t j = 0; j < kFrames; ++j)
    block.inputs[0][j] = 0.5f * static_cast<float>(j) / kFrames;
  host.run(block);
}

std::filesystem::path HeldBundle(const TempFolder& folder) {
  PlayThroughOptions options;
  options.header = [](ArchiveModel& m, ProjectHeader& h) {
    h.embeddedFiles = {&MakeEmbeddedFile(m, u"quillon_test_older2_asker.qnp",
                                         ReadFile(QUILLON_TEST_OLDER2_ASKER))};
  };
  options.addition = AskerAndRecorder;
  return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options), folder.Path(), "Held.so");
}

// Plays, holds a block past the close's wait, closes, and lets the block go once closed; answers
// when it has returned.
void CloseUnderAHeldBlock(HoldingHost& host, const std::filesystem::path& take) {
  host.start();
  for (std::int32_t b = 0; b < kBlocksBefore; ++b) Play(host);
  host.Arm();
  std::thread audio([&] { Play(host); });
  EXPECT_TRUE(host.Holding()) << "the asker's call reached the host";
  host.close();
  EXPECT_FALSE(std::filesystem::exists(take)) << "the recorder was closed under the block";
  host.LetGo();
  audio.join();
}

// The header counts the frames the file holds: the blocks before and, as the recorder came before
// or after the asker, the held one.
void ExpectFinished(const std::filesystem::path& take) {
  const std::vector<std::uint8_t> wave = ReadFile(take.c_str());
  ASSERT_GE(wave.size(), 44u + kBlocksBefore * kFrames * 2);
  EXPECT_LE(wave.size(), 44u + (kBlocksBefore + 1) * kFrames * 2);
  EXPECT_EQ(platform::LoadLittleEndian<std::uint32_t>(wave.data() + 40), wave.size() - 44);
}

TEST(CloseUnderAHeldBlockThreadTest, TheInstanceOutlivesTheBlockAndItsTakeIsFinishedOnceItLetsGo) {
  TempFolder folder;
  const std::filesystem::path plugin = HeldBundle(folder);
  const std::filesystem::path take = folder / "Held" / "take.wav";
  HoldingHost host;
  ASSERT_TRUE(host.load(plugin)) << host.error();
  CloseUnderAHeldBlock(host, take);
  ASSERT_TRUE(platform::WaitUntil([&] { return std::filesystem::exists(take); }, 2000,
                                  std::chrono::milliseconds(5)))
      << "the take was never finished";
  ExpectFinished(take);
}

// The take the check at the process's end looks for (a fresh process runs one test).
std::filesystem::path gTakeAtExit;

// The host, in a fresh process of its own, unloads the library or quits the moment the block
// returned: the take is finished under its name before the code goes (at a quit, the check runs
// after the library's own destructors, as it was registered before the library loaded).
TEST(CloseUnderAHeldBlockThreadTest, TheTakeIsFinishedWhenTheHostUnloadsOrQuitsAtOnce) {
  for (const bool unload : {true, false}) {
    SCOPED_TRACE(unload ? "unload" : "quit");
    InFreshProcessWithin(120, [&] {
      const TempFolder folder;
      const std::filesystem::path plugin = HeldBundle(folder);
      gTakeAtExit = folder / "Held" / "take.wav";
      std::atexit([] {
        if (!std::filesystem::exists(gTakeAtExit)) {
          static constexpr char kSaid[] = "the take was never finished\n";
          [[maybe_unused]] const auto n = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
          std::_Exit(1);
        }
        ExpectFinished(gTakeAtExit);
        std::_Exit(testing::Test::HasFailure() ? 1 : 0);
      });
      {
        HoldingHost host;
        ASSERT_TRUE(host.load(plugin)) << host.error();
        CloseUnderAHeldBlock(host, gTakeAtExit);
        if (!unload) std::exit(0);  // the library still loaded: its destructors run at the exit
      }                             // the host unloads the library
      ASSERT_TRUE(std::filesystem::exists(gTakeAtExit)) << "the take was never finished";
      ExpectFinished(gTakeAtExit);
    });
  }
}

}  // namespace close_under_block
}  // namespace
}  // namespace quillon::test
