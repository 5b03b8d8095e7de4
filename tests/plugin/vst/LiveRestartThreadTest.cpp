// A live host's audio thread never waits for a restart's rebuild, its first blocks after a resume
// included, whose pace is not known yet: a host playing at real time in blocks of 64 and 256
// frames, the public Polyphony changed on the audio thread at block 2, or a chunk of another
// Polyphony loaded on the main thread as the blocks start. The rebuild is held for as long as the
// test likes (an older-SDK module of the project waits in its maker): blocks go on returning,
// silent, while it is held, each far quicker than a block that waited for it; once let go, the
// new engine sounds.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/plugin/support/OlderSdkModules.h"
#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace live_restart {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 44100.0;
constexpr char16_t kLibrary[] = u"quillon_test_older2_asker.qnp";
// Blocks that must start and return while the rebuild is held.
constexpr int kHeldBlocks = 16;
// A block that waits for the rebuild returns once it is done or after 2,000 polls of 1 ms: a block
// that waited for nothing returns long before half of that, however busy the machine.
constexpr auto kNoWait = std::chrono::seconds(1);

std::int32_t ParameterNamed(InProcessHost& host, const std::string& name) {
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    if (host.parameterName(i) == name) return i;
  return -1;
}

// Polyphony n is stored as 1..128.
float PolyphonyValue(int voices) { return static_cast<float>(voices - 1) / 127.0f; }

// A synthesizer voice of 8 voices whose Polyphony the host sees, and beside it an older-SDK gain
// of the library that can hold an engine's build (the library travels in the project).
std::vector<std::uint8_t> HeldBuildProject() {
  projectwriter::SynthProjectOptions options{
      .midi = true, .polyphony = 8, .reserveVoices = 3, .publicPolyphony = true};
  options.addition = [](projectwriter::SynthParts& p) {
    AddOlder(p.r, p.top, p.handle, u"QN Older2 Gain", 0, kLibrary, GainPins(), true);
  };
  options.header = [](ArchiveModel& m, projectwriter::ProjectHeader& h) {
    h.embeddedFiles = {&MakeEmbeddedFile(m, kLibrary, ReadFile(QUILLON_TEST_OLDER2_ASKER))};
  };
  return projectwriter::WriteSynthProject(options);
}

// The library's hold on the next build, in the copy the bundle loaded; let go at the end.
class BuildHold {
 public:
  explicit BuildHold(const std::filesystem::path& library)
      : handle_(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    if (handle_ == nullptr) return;
    arm_ = Function<void>("quillonTestHoldNextBuild");
    held_ = Function<bool>("quillonTestBuildHeld");
    letGo_ = Function<void>("quillonTestLetBuildGo");
  }
  ~BuildHold() {
    if (handle_ == nullptr) return;
    LetGo();
    dlclose(handle_);
  }
  BuildHold(const BuildHold&) = delete;
  BuildHold& operator=(const BuildHold&) = delete;

  bool Loaded() const { return arm_ != nullptr && held_ != nullptr && letGo_ != nullptr; }
  void Arm() { arm_(); }
  bool Held() { return held_(); }
  void LetGo() { letGo_(); }

 private:
  template <typename R>
  R (*Function(const char* name))
  () {
    return reinterpret_cast<R (*)()>(dlsym(handle_, name));
  }

  void* handle_;
  void (*arm_)() = nullptr;
  bool (*held_)() = nullptr;
  void (*letGo_)() = nullptr;
};

enum class Change { polyphonyAtBlock2, chunkAtStart };

struct LiveCase {
  std::int32_t block;
  Change change;
};

std::string CaseName(const testing::TestParamInfo<LiveCase>& info) {
  return (info.param.change == Change::polyphonyAtBlock2 ? "PolyphonyAtBlock2" : "ChunkAtStart") +
         std::string("In") + std::to_string(info.param.block) + "FrameBlocks";
}

class LiveRestartThreadTest : public testing::TestWithParam<LiveCase> {
 protected:
  TempFolder folder_;
};

TEST_P(LiveRestartThreadTest, BlocksGoOnSilentWhileTheRebuildIsHeldAndTheNewEngineSoundsAfter) {
  const LiveCase c = GetParam();
  const auto plugin = BundleForTest(QUILLON_PLUGIN, HeldBuildProject(), folder_.Path(), "Held.so");
  std::vector<std::uint8_t> otherPolyphony;
  {
    InProcessHost other({.sampleRate = kRate, .blockSize = c.block});
    ASSERT_TRUE(other.load(plugin)) << other.error();
    other.setParameter(ParameterNamed(other, "Polyphony"), PolyphonyValue(4));
    otherPolyphony = other.getChunk(ChunkKind::program);
    ASSERT_FALSE(otherPolyphony.empty());
  }
  InProcessHost host({.sampleRate = kRate, .blockSize = c.block});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  const std::int32_t polyphony = ParameterNamed(host, "Polyphony");
  ASSERT_GE(polyphony, 0);
  host.start();
  BuildHold hold(folder_ / "Held" / kLibrary);
  ASSERT_TRUE(hold.Loaded());
  hold.Arm();
  // Each block's wall time, and whether the rebuild was held as it started and as it returned:
  // written on the host's audio thread, read once it is stopped.
  std::vector<Clock::duration> took(RealTimePlayer::kMaxBlocks);
  std::vector<char> heldAtStart(RealTimePlayer::kMaxBlocks), heldAtEnd(RealTimePlayer::kMaxBlocks);
  Clock::time_point started;
  RealTimePlayer player(
      host,
      [&](int b, std::vector<MidiEvent>&) {
        if (c.change == Change::polyphonyAtBlock2 && b == 2)
          host.setParameter(polyphony, PolyphonyValue(16));
        heldAtStart[static_cast<std::size_t>(b)] = hold.Held();
        started = Clock::now();
      },
      {.block = c.block, .rate = kRate, .noteEvery = 1},
      [&](int b, const AudioBlock&) {
        took[static_cast<std::size_t>(b)] = Clock::now() - started;
        heldAtEnd[static_cast<std::size_t>(b)] = hold.Held();
      });
  if (c.change == Change::chunkAtStart) {
    EXPECT_EQ(host.setChunk(otherPolyphony, ChunkKind::program), 1);
  }
  ASSERT_TRUE(HostWaits(host, HostIdles::never, [&] { return hold.Held(); }))
      << "the rebuild never began";
  const int atHold = player.Blocks();
  const bool blocksWentOn =
      HostWaits(host, HostIdles::never, [&] { return player.Blocks() >= atHold + kHeldBlocks; });
  hold.LetGo();
  ASSERT_TRUE(blocksWentOn) << "the blocks stopped while the rebuild was held, after block "
                            << player.Blocks();
  // A new note starts every block: the sound comes back once the new engine plays.
  EXPECT_TRUE(HostWaits(host, HostIdles::never, [&] { return player.RightLevel() != 0.0f; }))
      << "the sound did not come back";
  player.Stop();
  int whileHeld = 0;
  Clock::duration slowest{};
  for (int b = 0; b < player.Blocks(); ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (heldAtStart[i]) {
      EXPECT_TRUE(player.Silent(b)) << "block " << b << " had no engine";
    }
    if (heldAtStart[i] && heldAtEnd[i]) ++whileHeld;
    if (heldAtEnd[i]) slowest = std::max(slowest, took[i]);
  }
  EXPECT_GE(whileHeld, kHeldBlocks - 1);
  EXPECT_LT(slowest, kNoWait) << "a block waited for the held rebuild";
}

INSTANTIATE_TEST_SUITE_P(LiveHosts, LiveRestartThreadTest,
                         testing::Values(LiveCase{64, Change::polyphonyAtBlock2},
                                         LiveCase{256, Change::polyphonyAtBlock2},
                                         LiveCase{64, Change::chunkAtStart},
                                         LiveCase{256, Change::chunkAtStart}),
                         CaseName);

}  // namespace live_restart
}  // namespace
}  // namespace quillon::test
