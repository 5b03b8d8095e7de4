#include "platform/files/RenameNoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/Files.h"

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

// What a claim of the name `to` made for `from` holds: a link whose text is `from`'s name.
bool IsLinkClaim(const std::filesystem::path& to, const std::filesystem::path& from,
                 const struct stat& named) {
  if (!S_ISLNK(named.st_mode)) return false;
  const std::string expected = from.filename().string();
  std::string text(expected.size() + 1, '\0');
  return ::readlink(to.c_str(), text.data(), text.size()) ==
             static_cast<ssize_t>(expected.size()) &&
         text.compare(0, expected.size(), expected) == 0;
}

// The name claimed, then renamed over: no other file was at the name when it was claimed, and the
// claim is still there, as it was made, just before. The claim is a link that names `from`, which
// a crash leaves where the next start knows what it was for; where links are refused as well, an
// exclusive create (locked, so that a cleaner of empty files passes it by).
bool RenameOverClaim(const std::filesystem::path& from, const std::filesystem::path& to) {
  int claim = -1;
  struct stat held, named;
  bool ours = false;
  if (::symlink(from.filename().c_str(), to.c_str()) == 0) {
    ours = ::lstat(to.c_str(), &held) == 0 && IsLinkClaim(to, from, held);
  } else {
    if (errno != EPERM && !NotOffered(errno)) return false;
    claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0) return false;
    ours = ::flock(claim, LOCK_EX | LOCK_NB) == 0 && ::fstat(claim, &held) == 0;
  }
  ours = ours && ::lstat(to.c_str(), &named) == 0 && SameFile(held, named) &&
         named.st_size == held.st_size && (claim >= 0 || IsLinkClaim(to, from, named));
  const bool renamed = ours && ::rename(from.c_str(), to.c_str()) == 0;
  // A claim another process took from us meanwhile counts as a taken name.
  const int error = ours ? errno : EEXIST;
  if (ours && !renamed) UnlinkIfStill(to, held);
  if (claim >= 0) ::close(claim);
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

bool FinishInterruptedRename(const std::filesystem::path& from, const std::filesystem::path& to,
                             EmptyAtName empty) {
  struct stat old, taken;
  if (::lstat(from.c_str(), &old) != 0 || ::lstat(to.c_str(), &taken) != 0 ||
      !S_ISREG(old.st_mode) || old.st_uid != ::geteuid())
    return false;
  const bool linked = SameFile(old, taken);
  const bool claimed =
      !linked && (IsLinkClaim(to, from, taken) ||
                  (empty == EmptyAtName::ourClaim && S_ISREG(taken.st_mode) && taken.st_size == 0 &&
                   taken.st_nlink == 1 && taken.st_uid == ::geteuid()));
  if (!linked && !claimed) return false;
  const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // Its writer, still at work between the two steps, holds the lock.
  struct stat held, named, claim;
  bool finished = ::fstat(fd, &held) == 0 && SameFile(held, old) &&
                  ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(from.c_str(), &named) == 0 &&
                  SameFile(named, old) && FreshLinkCount(fd) == (linked ? 2 : 1);
  if (finished && linked) finished = ::unlink(from.c_str()) == 0;
  if (finished && claimed)
    finished = ::lstat(to.c_str(), &claim) == 0 && SameFile(claim, taken) &&
               claim.st_size == taken.st_size && ::rename(from.c_str(), to.c_str()) == 0;
  ::close(fd);
  return finished;
}

}  // namespace quillon::platform
