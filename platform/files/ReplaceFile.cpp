#include "platform/files/ReplaceFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace quillon::platform {
namespace {

// Everything or fails; retries short writes and interrupted calls. Nothing is written for an
// empty span.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

ReplaceResult Failed(int code, const std::string& what) {
  return {code, what + ": " + std::error_code(code, std::generic_category()).message()};
}

}  // namespace

PartialFile CreateBeside(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  for (int attempt = 0; attempt < 3; ++attempt) {
    // mkostemp opens with O_CREAT | O_EXCL: a link at the temporary name is never followed.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return {};
    // Locked while open: a writer's own file is never taken for one a crash left (Leftovers.h).
    // A cleaner that came between the create and the lock holds it or took it: another name
    // then. A file system without locks writes unlocked (and its cleaners take nothing).
    const int refused = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    struct stat held, named;
    if (refused != EWOULDBLOCK && ::fstat(fd, &held) == 0 &&
        ::lstat(pattern.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return {fd, std::filesystem::path(pattern)};
    ::close(fd);
  }
  errno = EEXIST;
  return {};
}

ReplaceResult ReplaceFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                          mode_t mode) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const auto [fd, partial] = CreateBeside(target);
  if (fd < 0) return Failed(errno, "cannot create a file beside " + target.string());
  int code = 0;
  if (!WriteAll(fd, bytes)) code = errno != 0 ? errno : EIO;
  if (code == 0 && ::fchmod(fd, mode & 07777) != 0) code = errno;
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  // Renamed while still open, so locked: no cleaner takes it on the way.
  if (code == 0 && ::rename(partial.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) ::unlink(partial.c_str());
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code != 0) return Failed(code, "cannot write " + target.string());
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace quillon::platform
