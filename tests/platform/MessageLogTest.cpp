// The message log: time-stamped lines appended in a folder it makes, and kept within its limit
// by dropping the oldest half of the file (at a line start) before a line that would pass it.
// Whatever is planted in its place (a link, a hard link, a folder, a pipe) is refused and left as
// it was; a full disk leaves it as it was. Processes sharing the log lose no line to each other's
// trims, and one that holds the log's lock and never lets go delays a line only so long.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/MessageLog.h"
#include "platform/files/MessageLogWaiting.h"
#include "platform/threads/Locks.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/StoppedLogHolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test {
namespace {

TEST(MessageLog, LinesAreTimeStampedInAFolderTheLogMakes) {
  TempFolder folder;
  const auto log = folder / "Synth" / "messages.log";
  ASSERT_TRUE(platform::AppendToMessageLog(log, "warning: first"));
  ASSERT_TRUE(platform::AppendToMessageLog(log, "error: second"));
  const auto lines = Lines(log);
  ASSERT_EQ(lines.size(), 2u);
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC (.*))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, stamped)) << lines[0];
  EXPECT_EQ(match[1], "warning: first");
  ASSERT_TRUE(std::regex_match(lines[1], match, stamped)) << lines[1];
  EXPECT_EQ(match[1], "error: second");
}

TEST(MessageLog, AFullLogDropsItsOldestHalfAndStaysBounded) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  constexpr std::int64_t kLimit = 1000;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(platform::AppendToMessageLog(log, "line " + std::to_string(i), kLimit));
    ASSERT_LE(std::filesystem::file_size(log), static_cast<std::uintmax_t>(kLimit)) << i;
  }
  const auto lines = Lines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("line 199"), std::string::npos);
  // Whole lines only, in order, the newest kept; at least the newest half of the limit stays.
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_NE(lines[i].find("line " + std::to_string(200 - lines.size() + i)), std::string::npos)
        << lines[i];
  EXPECT_GE(lines.size() * lines.back().size(),
            static_cast<std::size_t>(kLimit / 2 - lines.back().size()));
}

// A line longer than the whole limit, after a log of one byte: the half to drop is empty.
TEST(MessageLog, ALineLongerThanTheLimitStillGoesIn) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  WriteFileBytes(log, {'x'});
  ASSERT_TRUE(platform::AppendToMessageLog(log, std::string(100, 'a'), 50));
  const auto lines = Lines(log);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(std::string(100, 'a')), std::string::npos);
}

// A box's paragraphs and the line breaks that end it ("...Please remove.\n...\n\n") make one
// line of the log: every line starts an entry, none is blank.
TEST(MessageLog, ATextWithLineBreaksIsOneLine) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  ASSERT_TRUE(platform::AppendToMessageLog(log, "message: a path, Please remove.\nBreak it.\n\n"));
  ASSERT_TRUE(platform::AppendToMessageLog(log, "error: one\r\n\r\ntwo"));
  const auto lines = Lines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" UTC message: a path, Please remove. Break it.")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" UTC error: one two")) << lines[1];
}

// A file far past the limit (not one the log wrote) keeps at most half the limit, from a line
// start, with the new line after it.
TEST(MessageLog, ALogFarPastTheLimitKeepsItsNewestLinesWithinHalfOfIt) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  constexpr std::int64_t kLimit = 1000;
  {
    std::ofstream out(log);
    for (int i = 0; i < 1000; ++i) out << "old line " << i << "\n";
  }
  ASSERT_TRUE(platform::AppendToMessageLog(log, "new", kLimit));
  EXPECT_LE(std::filesystem::file_size(log), static_cast<std::uintmax_t>(kLimit / 2 + 40));
  const auto lines = Lines(log);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("old line ")) << lines[0];
  EXPECT_EQ(lines[lines.size() - 2], "old line 999");
  EXPECT_TRUE(lines.back().ends_with(" UTC new")) << lines.back();
}

// A link (to a file outside, or to nothing), a folder or a pipe in the log's place: the line is
// refused, and the file the link names, the folder's contents and the pipe are as they were.
TEST(MessageLog, APlantedLinkFolderOrPipeIsRefusedAndLeftAsItWas) {
  TempFolder folder;
  const auto outside = folder / "outside.txt";
  const std::string kept = "the user's own text\n";
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  };
  const Case cases[] = {
      {"link to a file", [&](const auto& log) { std::filesystem::create_symlink(outside, log); }},
      {"link to nothing",
       [&](const auto& log) { std::filesystem::create_symlink(folder / "absent.txt", log); }},
      {"folder",
       [&](const auto& log) {
         std::filesystem::create_directory(log);
         std::ofstream(log / "inside.txt") << kept;
       }},
      {"pipe", [](const auto& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); }},
      {"hard link to a file",
       [&](const auto& log) { std::filesystem::create_hard_link(outside, log); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(outside) << kept;
    const auto data = folder / c.name;
    std::filesystem::create_directory(data);
    const auto log = data / "messages.log";
    c.plant(log);
    const auto type = std::filesystem::symlink_status(log).type();
    EXPECT_FALSE(platform::AppendToMessageLog(log, "refused"));
    EXPECT_FALSE(platform::AppendToMessageLog(log, std::string(300, 'x'), 100));  // a trim too
    EXPECT_EQ(std::filesystem::symlink_status(log).type(), type);
    EXPECT_EQ(Lines(outside), std::vector<std::string>{"the user's own text"});
    EXPECT_FALSE(std::filesystem::exists(folder / "absent.txt"));
    if (type == std::filesystem::file_type::directory) {
      EXPECT_EQ(Lines(log / "inside.txt"), std::vector<std::string>{"the user's own text"});
    }
    // Nothing left beside it either.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data)) ++entries;
    EXPECT_EQ(entries, 1u);
  }
}

// A disk that takes no more (the process may grow no file past a limit, as on a full disk): when
// the trimmed copy cannot be written whole the log keeps what it held, and a line that cannot go
// in whole leaves no part of itself behind.
TEST(MessageLog, AFullDiskLeavesTheLogAsItWas) {
  TempFolder folder;
  const struct {
    const char* name;
    std::size_t size;  // of the log before
    std::int64_t disk;
  } cases[] = {{"trimmed copy", 262100, 20 * 1024},
               {"trimmed copy, nothing free", 262100, 0},
               {"appended line", 20470, 20480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto data = folder / c.name;
    std::filesystem::create_directory(data);
    const auto log = data / "messages.log";
    std::string before;
    while (before.size() < c.size) before += "2024-01-01 00:00:00 UTC an earlier line\n";
    before.resize(c.size - 1);
    before += '\n';
    WriteFileBytes(log, {before.begin(), before.end()});
    ForkedChild child([&] {
      LimitFileSize(c.disk);
      std::_Exit(platform::AppendToMessageLog(log, "a line the disk cannot take") ? 1 : 0);
    });
    ASSERT_TRUE(child.Started());
    const std::optional<int> status = child.Wait(std::chrono::seconds(30));
    ASSERT_TRUE(status && WIFEXITED(*status)) << status.value_or(-1);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "the line is reported lost";
    EXPECT_EQ(ReadText(log), before);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data)) ++entries;
    EXPECT_EQ(entries, 1u) << "nothing left beside it";
  }
}

// A host and its plug-in scanner, or two hosts, write one bundle's log at once, through the trim
// that drops its oldest half: the kept half and every line written since are all there, whole and
// in each process's order. The log starts so full that the trim comes in the middle of the run,
// and the lines fit in the half it keeps. Rounds of it, each a chance to lose a line at the trim.
TEST(MessageLog, ProcessesAppendingThroughATrimKeepEveryLine) {
  constexpr int kProcesses = 2, kLines = 1500, kRounds = 4;
  const auto lineOf = [](int process, int i) {
    char text[32];
    std::snprintf(text, sizeof text, "process %d line %05d", process, i);
    return std::string(text);
  };
  // Each entry: the 24-byte stamp, the text and its line end.
  const std::size_t entry = 24 + lineOf(0, 0).size() + 1;
  const std::size_t written = entry * kProcesses * kLines;
  // Those before the trim fit in the half it keeps, and those after it with that half in the limit.
  ASSERT_LT(written, static_cast<std::size_t>(platform::kMessageLogLimit) - 2 * entry);
  const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC (.*))");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TempFolder folder;
    const auto log = folder / "messages.log";
    std::string before;
    while (before.size() + written / 2 < static_cast<std::size_t>(platform::kMessageLogLimit))
      before += "2024-01-01 00:00:00 UTC an earlier line\n";
    WriteFileBytes(log, {before.begin(), before.end()});
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<std::unique_ptr<ForkedChild>> writers;
    for (int p = 0; p < kProcesses; ++p) {
      writers.push_back(std::make_unique<ForkedChild>([&, p] {
        // All start together, when the test closes its end of the pipe.
        ::close(go[1]);
        char none;
        static_cast<void>(::read(go[0], &none, 1));
        for (int i = 0; i < kLines; ++i)
          if (!platform::AppendToMessageLog(log, lineOf(p, i))) std::_Exit(1);
        // Lines that found the other's lock held wait in this process, which ends (without its
        // static destructors) once they are in.
        platform::WaitUntil(
            [&] { return ReadText(log).find(lineOf(p, kLines - 1)) != std::string::npos; }, 2000,
            std::chrono::milliseconds(5));
      }));
      ASSERT_TRUE(writers.back()->Started());
    }
    ::close(go[1]);
    ::close(go[0]);
    for (auto& writer : writers) {
      const std::optional<int> status = writer->Wait(std::chrono::seconds(60));
      ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);
    }
    std::vector<std::vector<int>> seen(kProcesses);
    std::size_t earlier = 0;
    for (const std::string& line : Lines(log)) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
      int process = 0, i = 0;
      if (std::sscanf(match[1].str().c_str(), "process %d line %d", &process, &i) == 2)
        seen[static_cast<std::size_t>(process)].push_back(i);
      else
        earlier += match[1] == "an earlier line" ? 1 : 0;
    }
    EXPECT_LT(earlier * 40, before.size()) << "the log was trimmed";
    for (int p = 0; p < kProcesses; ++p) {
      const std::vector<int>& got = seen[static_cast<std::size_t>(p)];
      int missing = 0;
      for (int i = 0; i < kLines; ++i) missing += std::count(got.begin(), got.end(), i) == 0;
      EXPECT_EQ(missing, 0) << "lines of process " << p << " lost, of " << kLines;
      EXPECT_EQ(got.size(), static_cast<std::size_t>(kLines)) << "each line once";
      EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << "in the order written";
    }
  }
}

// Another process holds the log's lock and never lets it go (stopped in a debugger): the line
// waits for it only so long, never written past the lock, and goes into the log all the same once
// that process lets go.
TEST(MessageLog, ALockNeverLetGoDelaysALineOnlySoLong) {
  TempFolder folder;
  const auto log = folder / "messages.log";
  ASSERT_TRUE(platform::AppendToMessageLog(log, "before"));
  // The log's own lock kind, taken by another process.
  StoppedLogHolder holder(log);
  ASSERT_TRUE(holder.Holding());
  EXPECT_TRUE(platform::AppendToMessageLog(log, "after the wait"));
  EXPECT_EQ(Lines(log).size(), 1u) << "written past the lock";
  holder.LetGo();
  // The log thread tries again within its longest interval; the deadline leaves a busy machine
  // seconds past it, and fails only a line that never goes in.
  const auto deadline = std::chrono::steady_clock::now() + platform::kMessageLogLongestRetry +
                        std::chrono::seconds(10);
  while (Lines(log).size() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const auto lines = Lines(log);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].ends_with(" UTC after the wait")) << lines[1];
}

TEST(MessageLog, AnUnwritableFolderLosesTheLineOnly) {
  TempFolder folder;
  WriteFileBytes(folder / "blocked", {1});
  EXPECT_FALSE(platform::AppendToMessageLog(folder / "blocked" / "messages.log", "lost"));
}

}  // namespace
}  // namespace quillon::test
