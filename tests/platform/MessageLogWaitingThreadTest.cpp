// The message log while it cannot be written: another process holds its lock and is stopped (in
// a debugger, by Ctrl+Z), or its folder was moved away. No caller waits for either: each line is
// kept in memory, in order and within a bound (those past it counted, and the count told once),
// and goes into the log when the lock is let go or the folder is back; the folder is never made
// again. A child forked while a line is written keeps no lock of the log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/MessageLog.h"
#include "platform/files/MessageLogWaiting.h"
#include "platform/threads/Locks.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/StoppedLogHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {

// A hang guard: an append waits for no other process, only for its own write, which a busy
// two-core machine may delay by a second; below the 2 s a line once waited for a lock.
constexpr std::int64_t kCallBoundMs = kSanitizerBuild ? 1500 : 1000;

// Appends, failing the test when the call took longer than kCallBoundMs.
void AppendPromptly(const std::filesystem::path& log, const std::string& line,
                    std::int64_t limit = platform::kMessageLogLimit) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(platform::AppendToMessageLog(log, line, limit)) << line;
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  ASSERT_LT(took, kCallBoundMs) << line;
}

// Whether the log came to hold `count` lines within a few seconds.
bool HoldsLines(const std::filesystem::path& log, std::size_t count) {
  return platform::WaitUntil([&] { return Lines(log).size() >= count; }, 500,
                             std::chrono::milliseconds(10));
}

// The text of each line, without its stamp.
std::vector<std::string> Texts(const std::filesystem::path& log) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(log)) texts.push_back(line.substr(24));
  return texts;
}

TEST(MessageLogWaitingThreadTest, LinesWaitForAStoppedProcesssLockAndGoOnceItLetsGo) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  ASSERT_TRUE(platform::AppendToMessageLog(log, "before"));
  StoppedLogHolder holder(log);
  ASSERT_TRUE(holder.Holding());
  for (const char* line : {"held 1", "held 2", "held 3"})
    ASSERT_NO_FATAL_FAILURE(AppendPromptly(log, line));
  EXPECT_EQ(Lines(log).size(), 1u) << "a line went in without the lock";
  holder.LetGo();
  ASSERT_TRUE(HoldsLines(log, 4));
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"before", "held 1", "held 2", "held 3"}));
}

// 150 lines of about 1 kB while the lock is held: those that fit in the bound wait, the rest are
// counted, and the count goes in once, after the lines kept.
TEST(MessageLogWaitingThreadTest, LinesPastTheBoundAreCountedAndToldOnce) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  constexpr int kSaid = 150;
  const auto text = [](int i) {
    return "line " + std::to_string(100 + i) + std::string(1000, '.');
  };
  const std::size_t entry = 24 + text(0).size() + 1;
  const auto kept = static_cast<int>(platform::kMessageLogWaitingLimit / entry);
  {
    StoppedLogHolder holder(log);
    ASSERT_TRUE(holder.Holding());
    for (int i = 0; i < kSaid; ++i) ASSERT_NO_FATAL_FAILURE(AppendPromptly(log, text(i)));
    holder.LetGo();
  }
  ASSERT_TRUE(HoldsLines(log, static_cast<std::size_t>(kept) + 1));
  AppendPromptly(log, "after");
  std::vector<std::string> expected;
  for (int i = 0; i < kept; ++i) expected.push_back(text(i));
  expected.push_back(std::to_string(kSaid - kept) +
                     " more messages were not kept while this log could not be written: more "
                     "than 131072 bytes of them waited");
  expected.push_back("after");
  EXPECT_EQ(Texts(log), expected);
}

// The data folder moved away while the plug-in runs (or its file system unmounted): lines wait
// and nothing makes the folder again; moved back, it gets them, in order.
TEST(MessageLogWaitingThreadTest, AFolderMovedAwayIsNotMadeAgainAndGetsItsLinesWhenBack) {
  TempFolder folder;
  const auto data = folder / "Synth";
  const auto log = data / "messages.log";
  ASSERT_TRUE(platform::AppendToMessageLog(log, "first"));
  std::filesystem::rename(data, folder / "Synth moved");
  for (const char* line : {"away 1", "away 2"}) ASSERT_NO_FATAL_FAILURE(AppendPromptly(log, line));
  std::this_thread::sleep_for(platform::kMessageLogLongestRetry * 2);
  EXPECT_FALSE(std::filesystem::exists(data)) << "made again";
  EXPECT_EQ(Lines(folder / "Synth moved" / "messages.log").size(), 1u);
  std::filesystem::rename(folder / "Synth moved", data);
  ASSERT_TRUE(HoldsLines(log, 3));
  EXPECT_EQ(Texts(log), (std::vector<std::string>{"first", "away 1", "away 2"}));
}

// A host thread forks (without exec) again and again while lines go into the log, trimming it
// each time (the longest hold of its lock). Whatever each child was forked amid, the next line
// goes in at once, the children still there.
TEST(MessageLogWaitingThreadTest, AChildForkedWhileALineIsWrittenKeepsNoLock) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  constexpr int kChildren = 40;
  constexpr std::int64_t kTrimEveryLine = 200;
  ASSERT_TRUE(platform::AppendToMessageLog(log, "first", kTrimEveryLine));
  std::vector<pid_t> children;
  std::atomic<bool> forked{false};
  std::thread forker([&] {
    for (int i = 0; i < kChildren; ++i) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::sleep(60);
        ::_exit(0);
      }
      if (child > 0) children.push_back(child);
    }
    forked.store(true);
  });
  for (int i = 0; !forked.load(); ++i)
    EXPECT_TRUE(platform::AppendToMessageLog(log, "line " + std::to_string(i), kTrimEveryLine));
  forker.join();
  AppendPromptly(log, "after the forks", kTrimEveryLine);
  EXPECT_TRUE(Lines(log).back().ends_with(" UTC after the forks")) << "it waits for a lock";
  for (const pid_t child : children) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  EXPECT_EQ(children.size(), static_cast<std::size_t>(kChildren));
}

}  // namespace
}  // namespace quillon::test
