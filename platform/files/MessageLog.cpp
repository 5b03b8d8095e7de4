/*
 * Turns a message into one stamped line and passes it on to be written or kept waiting. At a start
 * it also clears what an interrupted trim left beside the log. That clean-up recognises a file by
 * its leading stamp, so the stamp's format and the pattern must change together.
 */
#include "platform/files/MessageLog.h"

#include <chrono>
#include <ctime>
#include <string>

#include "platform/files/Files.h"
#include "platform/files/Leftovers.h"
#include "platform/files/MessageLogWaiting.h"
#include "platform/files/ModulePath.h"

namespace quillon::platform {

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
    // A break becomes a blank only once another character follows: "a\r\n\nb" gives "a b", "a\n"
    // gives "a".
    if (breaking && !line.empty() && line.back() != ' ') line += ' ';
    breaking = false;
    line += c;
  }
  return line;
}

void RemoveMessageLogLeftovers(const std::filesystem::path& path) {
  NoteMessageLogFolder(path);
  RecoverLeftovers(path, [](File& file) {
    // Lines as the log writes them begin with their time stamp: "YYYY-MM-DD hh:mm:ss UTC ".
    constexpr std::string_view kStamp = "0000-00-00 00:00:00 UTC ";
    std::string start(kStamp.size(), '\0');
    const std::int64_t got = file.ReadAt(0, start.data(), static_cast<std::int64_t>(kStamp.size()));
    if (got == 0 && file.Size() == 0) return LeftoverRepair::empty;
    if (got != static_cast<std::int64_t>(kStamp.size())) return LeftoverRepair::notOurs;
    for (std::size_t i = 0; i < kStamp.size(); ++i) {
      const bool digit = start[i] >= '0' && start[i] <= '9';
      // A '0' in the pattern accepts any digit; other characters must match exactly, so "2024/"
      // fails at index 4.
      if (kStamp[i] == '0' ? !digit : start[i] != kStamp[i]) return LeftoverRepair::notOurs;
    }
    // Removed although it holds lines: a trim replaces the log only with a completely written
    // file, so the log still has them.
    return LeftoverRepair::empty;
  });
}

std::string MessageLogEntry(std::string_view text) {
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // The only line break is the final one; the unload counts these to tell how many messages were
  // lost.
  return UtcTimeText(static_cast<std::int64_t>(now)) + " " + OneLine(text) + '\n';
}

bool AppendToMessageLog(const std::filesystem::path& path, std::string_view line,
                        std::int64_t limit) {
  return WriteOrKeepMessageLogLines(path, MessageLogEntry(line), limit);
}

}  // namespace quillon::platform
