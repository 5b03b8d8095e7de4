#include "platform/files/MessageLog.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/Leftovers.h"
#include "platform/files/ModulePath.h"

namespace quillon::platform {
namespace {

std::string TimeStamp() {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return UtcTimeText(static_cast<std::int64_t>(now)) + " ";
}

// The file's newest half, at most half the limit, from the first line that starts in it, then the
// entry: a new file in place of the old one, which stays as it was unless the new one is written
// whole. Only that half is read, however large the file.
bool ReplaceKeepingNewestHalf(const File& log, std::int64_t size, std::int64_t limit,
                              std::string_view entry) {
  const std::int64_t from = std::max(size / 2, size - limit / 2);
  std::vector<char> kept(static_cast<std::size_t>(size - from));
  kept.resize(static_cast<std::size_t>(
      log.ReadAt(from, kept.data(), static_cast<std::int64_t>(kept.size()))));
  // A line that starts right at the cut is kept whole.
  std::size_t start = 0;
  if (from > 0) {
    char before = '\0';
    if (log.ReadAt(from - 1, &before, 1) != 1 || before != '\n') {
      const auto newline = std::find(kept.begin(), kept.end(), '\n');
      start = newline == kept.end() ? kept.size()
                                    : static_cast<std::size_t>(newline - kept.begin()) + 1;
    }
  }
  File file;
  return file.Open(log.Path(), FileMode::createWrite) &&
         file.Write(kept.data() + start, static_cast<std::int64_t>(kept.size() - start)) &&
         file.Write(entry.data(), static_cast<std::int64_t>(entry.size())) && file.Close();
}

}  // namespace

std::string UtcTimeText(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
  return text;
}

std::filesystem::path MessageLogPath() { return OwnDataFolder() / "messages.log"; }

std::string OneLine(std::string_view text) {
  std::string line;
  bool breaking = false;
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      breaking = true;
      continue;
    }
    if (breaking && !line.empty() && line.back() != ' ') line += ' ';
    breaking = false;
    line += c;
  }
  return line;
}

void RemoveMessageLogLeftovers(const std::filesystem::path& path) {
  RecoverLeftovers(path, [](File& file) {
    // Lines as the log writes them begin with their time stamp: "YYYY-MM-DD hh:mm:ss UTC ".
    constexpr std::string_view kStamp = "0000-00-00 00:00:00 UTC ";
    std::string start(kStamp.size(), '\0');
    const std::int64_t got = file.ReadAt(0, start.data(), static_cast<std::int64_t>(kStamp.size()));
    if (got == 0 && file.Size() == 0) return LeftoverRepair::empty;
    if (got != static_cast<std::int64_t>(kStamp.size())) return LeftoverRepair::notOurs;
    for (std::size_t i = 0; i < kStamp.size(); ++i) {
      const bool digit = start[i] >= '0' && start[i] <= '9';
      if (kStamp[i] == '0' ? !digit : start[i] != kStamp[i]) return LeftoverRepair::notOurs;
    }
    return LeftoverRepair::empty;
  });
}

bool AppendToMessageLog(const std::filesystem::path& path, std::string_view line,
                        std::int64_t limit) {
  static std::mutex lock;
  const std::lock_guard guard(lock);
  const std::string entry = TimeStamp() + OneLine(line) + '\n';
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  // Only a regular file with this one name: never through a link, a hard link, into a folder,
  // device or pipe.
  File log;
  if (!log.Open(path, FileMode::append)) return false;
  const std::int64_t size = log.Size();
  const auto bytes = static_cast<std::int64_t>(entry.size());
  const bool written =
      size >= 0 && (size + bytes > limit ? ReplaceKeepingNewestHalf(log, size, limit, entry)
                                         : log.Write(entry.data(), bytes));
  return log.Close() && written;
}

}  // namespace quillon::platform
