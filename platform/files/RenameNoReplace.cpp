#include "platform/files/RenameNoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillon::platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a file system answers for a kind of call it does not offer at all.
bool NotOffered(int error) { return error == ENOSYS || error == EOPNOTSUPP; }

// Removes `name` only while it still names `file`.
void UnlinkIfStill(const std::filesystem::path& name, const struct stat& file) {
  struct stat named;
  if (::lstat(name.c_str(), &named) == 0 && SameFile(named, file)) ::unlink(name.c_str());
}

// After link(from, to): the old name goes, or the new one when it cannot, so that the file keeps
// one name.
bool KeepNewName(const std::filesystem::path& from, const std::filesystem::path& to,
                 const struct stat& file) {
  // Gone already: what the rename was to do is done.
  if (::unlink(from.c_str()) == 0 || errno == ENOENT) return true;
  const int error = errno;
  UnlinkIfStill(to, file);
  errno = error;
  return false;
}

// The name claimed by an exclusive create (locked, so that a cleaner of empty files passes it
// by), then renamed over: no other file was at the name when it was claimed, and the claim is
// still there, empty, just before.
bool RenameOverClaim(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (claim < 0) return false;
  struct stat held, named;
  const bool ours = ::flock(claim, LOCK_EX | LOCK_NB) == 0 && ::fstat(claim, &held) == 0 &&
                    ::lstat(to.c_str(), &named) == 0 && SameFile(held, named) && named.st_size == 0;
  const bool renamed = ours && ::rename(from.c_str(), to.c_str()) == 0;
  // A claim another process took from us meanwhile counts as a taken name.
  const int error = ours ? errno : EEXIST;
  if (ours && !renamed) UnlinkIfStill(to, held);
  ::close(claim);
  if (!renamed) errno = error;
  return renamed;
}

}  // namespace

bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL: the flag is not offered.
  if (errno != EINVAL && !NotOffered(errno)) return false;
  struct stat file;
  if (::lstat(from.c_str(), &file) != 0) return false;
  if (::link(from.c_str(), to.c_str()) == 0) return KeepNewName(from, to, file);
  // EPERM: "the file system does not support the creation of hard links".
  if (errno != EPERM && !NotOffered(errno)) return false;
  return RenameOverClaim(from, to);
}

bool FinishInterruptedRename(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat old, taken;
  if (::lstat(from.c_str(), &old) != 0 || ::lstat(to.c_str(), &taken) != 0 ||
      !S_ISREG(old.st_mode) || !SameFile(old, taken) || old.st_nlink != 2 ||
      old.st_uid != ::geteuid())
    return false;
  const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Its writer, still at work between the two steps, holds the lock.
  struct stat held, named;
  const bool finished = ::fstat(fd, &held) == 0 && SameFile(held, old) &&
                        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(from.c_str(), &named) == 0 &&
                        SameFile(named, old) && ::unlink(from.c_str()) == 0;
  ::close(fd);
  return finished;
}

}  // namespace quillon::platform
