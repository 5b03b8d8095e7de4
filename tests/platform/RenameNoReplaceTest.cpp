// A rename that never replaces, on each kind of file system we may meet: this one (renameat2 with
// its flag), and, in runs of this test program under a preloaded library, one that refuses that
// flag as NFS and FUSE without rename2 do, and one that refuses hard links too, as some FUSE file
// systems do. In each, a file takes a free name with its lock, a taken name of any kind is refused
// and left as it was, and nothing else is left behind.
#include "platform/files/RenameNoReplace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ChildProgram.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

extern char** environ;

namespace quillon::platform::rename_no_replace {
namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// In a run under the preloaded library (QUILLON_REFUSING_FS, below), the calls it is to refuse
// are refused: what this test checks there is the fallback.
void ExpectTheFileSystemOfThisRun(const std::filesystem::path& folder) {
  if (!std::getenv("QUILLON_REFUSING_FS")) return;
  Write(folder / "a", "a");
  errno = 0;
  EXPECT_EQ(::renameat2(AT_FDCWD, (folder / "a").c_str(), AT_FDCWD, (folder / "b").c_str(),
                        RENAME_NOREPLACE),
            -1);
  EXPECT_EQ(errno, EINVAL);
  const bool linksRefused = std::getenv("QUILLON_REFUSE_LINKS") != nullptr;
  EXPECT_EQ(::link((folder / "a").c_str(), (folder / "b").c_str()), linksRefused ? -1 : 0);
  std::filesystem::remove(folder / "a");
  std::filesystem::remove(folder / "b");
}

TEST(RenameNoReplace, AFileTakesAFreeNameWithItsLockAndNeverATakenOne) {
  const test::TempFolder folder;
  ExpectTheFileSystemOfThisRun(folder.Path());
  const std::filesystem::path from = folder / ".take.wav.quillon-partial-Aaaaa1";
  const std::filesystem::path kept = folder / "take (recovered).wav";
  Write(from, "take");
  const int writer = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  ASSERT_TRUE(RenameNoReplace(from, kept));
  EXPECT_FALSE(std::filesystem::exists(from));
  EXPECT_EQ(test::ReadText(kept), "take");
  EXPECT_EQ(std::filesystem::hard_link_count(kept), 1u);
  const int other = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << "the writer's lock went with its file";
  ::close(other);

  Write(folder / "outside", "outside");
  Write(folder / "taken.wav", "a user's take");
  std::filesystem::create_symlink(folder / "outside", folder / "link.wav");
  std::filesystem::create_symlink(folder / "nowhere", folder / "dangling.wav");
  std::filesystem::create_directory(folder / "folder.wav");
  for (const char* taken : {"taken.wav", "link.wav", "dangling.wav", "folder.wav"}) {
    errno = 0;
    EXPECT_FALSE(RenameNoReplace(kept, folder / taken)) << taken;
    EXPECT_EQ(errno, EEXIST) << taken;
  }
  errno = 0;
  EXPECT_FALSE(RenameNoReplace(kept, folder / "missing" / "take.wav"));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(test::ReadText(kept), "take");
  EXPECT_EQ(test::ReadText(folder / "taken.wav"), "a user's take");
  EXPECT_EQ(std::filesystem::read_symlink(folder / "link.wav"), folder / "outside");
  EXPECT_EQ(std::filesystem::read_symlink(folder / "dangling.wav"), folder / "nowhere");
  EXPECT_EQ(test::ReadText(folder / "outside"), "outside");
  EXPECT_TRUE(std::filesystem::is_empty(folder / "folder.wav"));
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"take (recovered).wav", "outside", "taken.wav",
                                          "link.wav", "dangling.wav", "folder.wav"}));
  ::close(writer);
}

TEST(RenameNoReplace, WhereTheFileSystemRefusesTheFlagOrHardLinksTooTheSameHolds) {
  for (const bool linksRefused : {false, true}) {
    std::vector<std::string> environment;
    // This run's own shard would hold none of the test.
    for (char** variable = environ; *variable; ++variable)
      if (!std::string_view(*variable).starts_with("GTEST_")) environment.push_back(*variable);
    environment.push_back("LD_PRELOAD=" QUILLON_TEST_REFUSING_FS);
    environment.push_back("QUILLON_REFUSING_FS=1");
    if (linksRefused) environment.push_back("QUILLON_REFUSE_LINKS=1");
    const test::ProgramRun run = test::RunCollecting(
        {QUILLON_TEST_EXECUTABLE,
         "--gtest_filter=RenameNoReplace.AFileTakesAFreeNameWithItsLockAndNeverATakenOne"},
        &environment);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace quillon::platform::rename_no_replace
