#include "platform/files/MessageLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/ModulePath.h"

namespace quillon::platform {
namespace {

std::string TimeStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC ", &utc);
  return text;
}

// The log opened for appending: only a regular file, never through a link (O_NOFOLLOW) or into a
// folder, device or pipe (O_NONBLOCK: opening a pipe does not wait for a reader). -1 when refused.
int OpenForAppend(const std::filesystem::path& path) {
  if (!IsWritableName(path)) return -1;
  const int fd =
      ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat info;
  if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The file's newest half, at most half the limit, from the first line that starts in it, then the
// entry: a new file in place of the old one, written as the recorders write theirs. Only that half
// is read, however large the file.
bool ReplaceKeepingNewestHalf(const std::filesystem::path& path, int fd, std::int64_t size,
                              std::int64_t limit, std::string_view entry) {
  const std::int64_t from = std::max(size / 2, size - limit / 2);
  std::vector<char> kept(static_cast<std::size_t>(size - from));
  std::int64_t done = 0;
  while (done < static_cast<std::int64_t>(kept.size())) {
    const ssize_t n = ::pread(fd, kept.data() + done, kept.size() - done, from + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  kept.resize(static_cast<std::size_t>(done));
  // A line that starts right at the cut is kept whole.
  std::size_t start = 0;
  if (from > 0) {
    char before = '\0';
    if (::pread(fd, &before, 1, from - 1) != 1 || before != '\n') {
      const auto newline = std::find(kept.begin(), kept.end(), '\n');
      start = newline == kept.end() ? kept.size()
                                    : static_cast<std::size_t>(newline - kept.begin()) + 1;
    }
  }
  File file;
  return file.Open(path, FileMode::createWrite) &&
         file.Write(kept.data() + start, static_cast<std::int64_t>(kept.size() - start)) &&
         file.Write(entry.data(), static_cast<std::int64_t>(entry.size())) && file.Close();
}

}  // namespace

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

bool AppendToMessageLog(const std::filesystem::path& path, std::string_view line,
                        std::int64_t limit) {
  static std::mutex lock;
  const std::lock_guard guard(lock);
  const std::string entry = TimeStamp() + OneLine(line) + '\n';
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const int fd = OpenForAppend(path);
  if (fd < 0) return false;
  struct stat info;
  bool written = ::fstat(fd, &info) == 0;
  if (written) {
    const auto size = static_cast<std::int64_t>(info.st_size);
    written = size + static_cast<std::int64_t>(entry.size()) > limit
                  ? ReplaceKeepingNewestHalf(path, fd, size, limit, entry)
                  : WriteAll(fd, entry);
  }
  return ::close(fd) == 0 && written;
}

}  // namespace quillon::platform
