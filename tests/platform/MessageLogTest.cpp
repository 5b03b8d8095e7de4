// The message log: time-stamped lines appended in a folder it makes, and kept within its limit
// by dropping the oldest half of the file (at a line start) before a line that would pass it.
// Whatever is planted in its place (a link, a folder, a pipe) is refused and left as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/MessageLog.h"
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

TEST(MessageLog, AnUnwritableFolderLosesTheLineOnly) {
  TempFolder folder;
  WriteFileBytes(folder / "blocked", {1});
  EXPECT_FALSE(platform::AppendToMessageLog(folder / "blocked" / "messages.log", "lost"));
}

}  // namespace
}  // namespace quillon::test
