// The message log: time-stamped lines appended in a folder it makes, and kept within its limit
// by dropping the oldest half of the file (at a line start) before a line that would pass it.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/MessageLog.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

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

TEST(MessageLog, AnUnwritableFolderLosesTheLineOnly) {
  TempFolder folder;
  WriteFileBytes(folder / "blocked", {1});
  EXPECT_FALSE(platform::AppendToMessageLog(folder / "blocked" / "messages.log", "lost"));
}

}  // namespace
}  // namespace quillon::test
