// A file system whose folders have no fsync (a FUSE file system without fsyncdir, a virtual
// machine's shared folder): the preloaded file system (RefusingFileSystem.cpp) makes a folder's
// fsync answer "not supported" to a process of its own. There a take is told whole and named
// with every frame, and the earlier tests of a program file saved from the editor, a library
// a project carries, an offline render and a bundle pass as on any disk; a folder's fsync that
// fails otherwise (EIO) still fails the take.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/TakePlaying.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

extern char** environ;

namespace quillon::test::folder_without_fsync {
namespace {

// This process's environment (but what tells a test program which tests to run or where to
// report) with the preloaded file system, whose folders' fsync answers `error`.
std::vector<std::string> FolderFsyncAnswering(const std::string& error) {
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable)
    if (!std::string(*variable).starts_with("GTEST_")) environment.push_back(*variable);
  environment.push_back("LD_PRELOAD=" QUILLON_TEST_REFUSING_FS);
  environment.push_back("QUILLON_DIR_FSYNC_FAILS_WITH=" + error);
  return environment;
}

struct FolderFsync {
  const char* error;
  bool unsupported;  // an answer that means "not supported", else a failed write
};

class FolderWithoutFsyncTest : public PlayThroughTest,
                               public testing::WithParamInterface<FolderFsync> {};

// A 3-s take of each recorder (three flushes), played in a host of its own and closed.
TEST_P(FolderWithoutFsyncTest, TakesAreToldWholeAndNamedWithEveryFrame) {
  const FolderFsync& fsync = GetParam();
  const std::filesystem::path plugin = Bundle(
      [](PlayThroughParts& p) {
        AddWaveTakeRecorder(p);
        AddMidiTakeRecorder(p);
      },
      "Takes");
  constexpr std::int32_t kBlocks = 300;
  const std::vector<std::uint8_t> earlier = {1, 2, 3};
  const std::filesystem::path data = folder_ / "Takes";
  std::filesystem::create_directories(data);
  WriteFileBytes(data / "take.wav", earlier);
  const std::vector<std::string> environment = FolderFsyncAnswering(fsync.error);
  const ProgramRun run = RunCollecting({QUILLON_TEST_TAKE_HOST, plugin.string(),
                                        std::to_string(kBlocks), std::to_string(kBlocks), "close"},
                                       &environment);
  ASSERT_EQ(run.status, 0) << run.output;
  if (!fsync.unsupported) {
    EXPECT_NE(run.output.find("Error writing file"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("the disk failed (Input/output error)"), std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFileBytes(data / "take.wav"), earlier);
    EXPECT_FALSE(std::filesystem::exists(data / "take.mid"));
    return;
  }
  for (const char* failure : {"rror", "lost", "failed", "cut short", "stays as"})
    EXPECT_EQ(run.output.find(failure), std::string::npos) << failure << "\n" << run.output;
  EXPECT_EQ(ReadFileBytes(data / "take.wav"), WaveTake(kBlocks * kTakeBlockFrames));
  EXPECT_EQ(ReadFileBytes(data / "take.mid"), MidiTake(kBlocks));
  for (const auto& entry : std::filesystem::directory_iterator(data))
    EXPECT_EQ(entry.path().string().find(".quillon-"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Answers, FolderWithoutFsyncTest,
                         testing::Values(FolderFsync{"EINVAL", true},
                                         FolderFsync{"EOPNOTSUPP", true},
                                         FolderFsync{"EBADF", true}, FolderFsync{"EACCES", true},
                                         FolderFsync{"EIO", false}),
                         [](const testing::TestParamInfo<FolderFsync>& info) {
                           return std::string(info.param.error);
                         });

// Each of these earlier tests writes a file through File's replace mode and asserts it is there,
// whole: run again in a process of their own where folders have no fsync.
TEST(FolderWithoutFsync, EarlierTestsOfSavedFilesPassAsOnAnyDisk) {
  // The X server is this process's: one started under the preloaded library does not start.
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  const std::vector<std::string> environment = FolderFsyncAnswering("EINVAL");
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const char* test :
       {// A program file saved from the editor, under an X server with real input.
        "PatchDialogsInRealHostThreadTest.TheFileDialogsAreUpWhileTheHostGoesOnThenSaveAndLoad",
        // Program and bank files the structure's save commands write.
        "ProgramFilesTest.FilesAreWhatAHostWritesAroundThePluginsChunks",
        // A library the project carries, written into the data folder as quillon.so loads.
        "PluginEndToEndTest.EmbeddedLibrariesAreWrittenOncePerProcess",
        // quillon_offline's render, which takes its name only when whole.
        "OfflineHost.AFullDiskKeepsTheEarlierOutputAndLeavesNothingPartial",
        // The bundler's output.
        "BundleTool.WritesAProjectTheLoaderAcceptsAndNamesTheTypesNotBuiltYet"}) {
    SCOPED_TRACE(test);
    const ProgramRun run =
        RunCollecting({self, std::string("--gtest_filter=") + test}, &environment);
    // Shown without gtest's skip mark, which would make the test runner count this test skipped.
    const std::string shown = std::regex_replace(run.output, std::regex("SKIPPED"), "skipped");
    EXPECT_EQ(run.status, 0) << shown;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("[  SKIPPED ]"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace quillon::test::folder_without_fsync
