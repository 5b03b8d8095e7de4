#include "platform/files/MessageLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/Leftovers.h"
#include "platform/files/ModulePath.h"

namespace quillon::platform {
namespace {

constexpr std::chrono::milliseconds kLockPoll{1};

// The lock every process that writes the log takes around its append or trim: an exclusive flock
// on the file the log's name holds. A trim renames a new file over that name, so a lock won on the
// file it replaced is let go and taken on the new one. Taken within `wait`; past it (a holder
// stopped in a debugger), or on a file system without locks, the log is written without it.
class SharedLogLock {
 public:
  SharedLogLock(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (Open(path)) {
      if (!Lock(deadline)) break;
      if (Named(path)) return;
      // A trim put a new file at the name while this one waited.
      if (std::chrono::steady_clock::now() >= deadline) break;
    }
    Release();
  }
  ~SharedLogLock() { Release(); }
  SharedLogLock(const SharedLogLock&) = delete;
  SharedLogLock& operator=(const SharedLogLock&) = delete;

 private:
  // The file at the name, made when missing, never through a link; what else it may be (a folder,
  // a pipe, a hard link) is the append's to refuse.
  bool Open(const std::filesystem::path& path) {
    Release();
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    return fd_ >= 0;
  }
  bool Lock(std::chrono::steady_clock::time_point deadline) const {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) return false;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kLockPoll);
    }
    return true;
  }
  bool Named(const std::filesystem::path& path) const {
    struct stat held, named;
    return ::fstat(fd_, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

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
  // The threads of this process one at a time; they and other processes (a host and its plug-in
  // scanner, two hosts) through the file's lock.
  static std::mutex lock;
  const std::lock_guard guard(lock);
  const std::string entry = TimeStamp() + OneLine(line) + '\n';
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const SharedLogLock shared(path, kMessageLogLockWait);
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
