#include "platform/files/MessageLogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files/Files.h"

namespace quillon::platform {
namespace {

// A trim by another process may put a new file at the name between our open and our lock; as
// often again as that, the log counts as busy.
constexpr int kLockAttempts = 3;

// The lock around an append or trim: an open file description lock on the file the log's name
// holds, taken only when free. A trim renames a new file over that name, so a lock won on the file
// it replaced is let go and taken on the new one.
class SharedLogLock {
 public:
  enum class State { held, busy, unlocked, missing };

  explicit SharedLogLock(const std::filesystem::path& path) {
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
      // Never through a link; what else the name may hold (a folder, a pipe, a hard link) is the
      // append's to refuse, which it does without a lock too.
      fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
      if (fd_ < 0) {
        state_ = errno == ENOENT ? State::missing : State::unlocked;
        return;
      }
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      if (::fcntl(fd_, F_OFD_SETLK, &whole) != 0) {
        // Held by another open: busy. Any other answer: a file system without such locks.
        state_ =
            errno == EAGAIN || errno == EACCES || errno == EINTR ? State::busy : State::unlocked;
        Release();
        return;
      }
      state_ = State::held;
      if (Named(path)) return;
      Release();
    }
    state_ = State::busy;
  }
  ~SharedLogLock() { Release(); }
  SharedLogLock(const SharedLogLock&) = delete;
  SharedLogLock& operator=(const SharedLogLock&) = delete;

  State Got() const { return state_; }

 private:
  bool Named(const std::filesystem::path& path) const {
    struct stat held, named;
    return ::fstat(fd_, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  }
  // Let go explicitly: a child forked while it was held shares this open, and closing ours alone
  // would leave the lock with the child.
  void Release() {
    if (fd_ < 0) return;
    if (state_ == State::held) {
      struct flock whole {};
      whole.l_type = F_UNLCK;
      whole.l_whence = SEEK_SET;
      ::fcntl(fd_, F_OFD_SETLK, &whole);
      state_ = State::unlocked;
    }
    ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
  State state_ = State::unlocked;
};

// The file's newest half, at most half the limit, from the first line that starts in it, then the
// lines: a new file in place of the old one, which stays as it was unless the new one is written
// whole. Only that half is read, however large the file.
bool ReplaceKeepingNewestHalf(const File& log, std::int64_t size, std::int64_t limit,
                              std::string_view lines) {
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
         file.Write(lines.data(), static_cast<std::int64_t>(lines.size())) && file.Close();
}

// Only a regular file with this one name: never through a link, a hard link, into a folder,
// device or pipe.
bool Append(const std::filesystem::path& path, std::string_view lines, std::int64_t limit) {
  File log;
  if (!log.Open(path, FileMode::append)) return false;
  const std::int64_t size = log.Size();
  const auto bytes = static_cast<std::int64_t>(lines.size());
  const bool written =
      size >= 0 && (size + bytes > limit ? ReplaceKeepingNewestHalf(log, size, limit, lines)
                                         : log.Write(lines.data(), bytes));
  return log.Close() && written;
}

}  // namespace

LogWrite WriteMessageLogFile(const std::filesystem::path& path, std::string_view lines,
                             std::int64_t limit, bool makeFolder) {
  SharedLogLock lock(path);
  if (lock.Got() == SharedLogLock::State::missing) {
    if (!makeFolder) return LogWrite::folderGone;
    // The folder alone: one whose parent is gone too is no place of ours.
    if (::mkdir(path.parent_path().c_str(), 0777) != 0 && errno != EEXIST) return LogWrite::refused;
    return WriteMessageLogFile(path, lines, limit, false);
  }
  if (lock.Got() == SharedLogLock::State::busy) return LogWrite::busy;
  return Append(path, lines, limit) ? LogWrite::written : LogWrite::refused;
}

}  // namespace quillon::platform
