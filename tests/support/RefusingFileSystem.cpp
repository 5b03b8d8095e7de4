// Preloaded (LD_PRELOAD) into a test's child process, this library makes the file system look like
// NFS or a FUSE file system without rename2 to everything in the process, quillon.so included:
// renameat2 refuses any flag (EINVAL), as those do. With QUILLON_REFUSE_LINKS set, hard links are
// refused too (EPERM), as some FUSE file systems refuse them, and with QUILLON_REFUSE_SYMLINKS,
// symbolic links. With QUILLON_STALE_LINK_COUNTS set to a number of milliseconds, a file that
// keeps a name after one of its names was removed counts that name still, for that long, to every
// stat but statx with AT_STATX_FORCE_SYNC: the cache of a FUSE file system that reaches one file
// by two names (as bindfs does). The process is killed as a crash would kill it: with
// QUILLON_DIE_AT_RENAME_TO set to a file name, at the moment it calls rename() to give a file that
// name (the last step of a finished take); with QUILLON_DIE_AFTER_CLAIM set to the start of a file
// name, right after a hard link, a symbolic link or an exclusive create gave such a name.
// Built without fortified wrappers: open() is defined here.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int Refused(int error) {
  errno = error;
  return -1;
}

bool LinksRefused() { return std::getenv("QUILLON_REFUSE_LINKS") != nullptr; }
bool SymlinksRefused() { return std::getenv("QUILLON_REFUSE_SYMLINKS") != nullptr; }

const char* FileName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Answers `result`, after killing the process when a call that succeeded gave `path` a name the
// test dies at.
int DieAfterClaim(int result, const char* path) {
  const char* dying = std::getenv("QUILLON_DIE_AFTER_CLAIM");
  if (result >= 0 && dying && std::strncmp(FileName(path), dying, std::strlen(dying)) == 0)
    ::kill(::getpid(), SIGKILL);
  return result;
}

// The files that lost a name lately, while the stale count lasts.
struct Stale {
  dev_t device = 0;
  ino_t inode = 0;
  long long until = 0;  // nanoseconds, monotonic
};
std::mutex staleLock;
std::array<Stale, 32> stale;
std::size_t nextStale = 0;

long long Now() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

long long StaleNanoseconds() {
  const char* ms = std::getenv("QUILLON_STALE_LINK_COUNTS");
  return ms ? std::atoll(ms) * 1'000'000LL : 0;
}

bool CountsStale(dev_t device, ino_t inode) {
  const std::lock_guard guard(staleLock);
  const long long now = Now();
  for (const Stale& file : stale)
    if (file.device == device && file.inode == inode && now < file.until) return true;
  return false;
}

template <typename Stat>
int WithStaleCount(int result, Stat* info) {
  if (result == 0 && info->st_nlink > 0 && CountsStale(info->st_dev, info->st_ino))
    ++info->st_nlink;
  return result;
}

using LstatCall = int (*)(const char*, struct stat*);

// Removes the name `path` (by `remove`), noting a file that keeps another name.
template <typename Remove>
int RemoveName(const char* path, Remove remove) {
  static const LstatCall lstatNext = Next<LstatCall>("lstat");
  struct stat before;
  const bool linked = StaleNanoseconds() > 0 && lstatNext(path, &before) == 0 &&
                      S_ISREG(before.st_mode) && before.st_nlink > 1;
  const int result = remove();
  if (result == 0 && linked) {
    const std::lock_guard guard(staleLock);
    stale[nextStale++ % stale.size()] = {before.st_dev, before.st_ino, Now() + StaleNanoseconds()};
  }
  return result;
}

}  // namespace

extern "C" {

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned int flags) noexcept {
  if (flags != 0) return Refused(EINVAL);
  using Call = int (*)(int, const char*, int, const char*, unsigned int);
  static const Call next = Next<Call>("renameat2");
  return next(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) noexcept {
  if (LinksRefused()) return Refused(EPERM);
  using Call = int (*)(const char*, const char*);
  static const Call next = Next<Call>("link");
  return DieAfterClaim(next(from, to), to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
  if (LinksRefused()) return Refused(EPERM);
  using Call = int (*)(int, const char*, int, const char*, int);
  static const Call next = Next<Call>("linkat");
  return DieAfterClaim(next(fromFolder, from, toFolder, to, flags), to);
}

int symlink(const char* text, const char* to) noexcept {
  if (SymlinksRefused()) return Refused(EPERM);
  using Call = int (*)(const char*, const char*);
  static const Call next = Next<Call>("symlink");
  return DieAfterClaim(next(text, to), to);
}

int symlinkat(const char* text, int folder, const char* to) noexcept {
  if (SymlinksRefused()) return Refused(EPERM);
  using Call = int (*)(const char*, int, const char*);
  static const Call next = Next<Call>("symlinkat");
  return DieAfterClaim(next(text, folder, to), to);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, mode_t);
    va_end(arguments);
  }
  using Call = int (*)(const char*, int, ...);
  static const Call next = Next<Call>("open");
  const int fd = next(path, flags, mode);
  return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) ? DieAfterClaim(fd, path) : fd;
}

int rename(const char* from, const char* to) noexcept {
  const char* dying = std::getenv("QUILLON_DIE_AT_RENAME_TO");
  if (dying && std::strcmp(FileName(to), dying) == 0) ::kill(::getpid(), SIGKILL);
  using Call = int (*)(const char*, const char*);
  static const Call next = Next<Call>("rename");
  return next(from, to);
}

int unlink(const char* path) noexcept {
  using Call = int (*)(const char*);
  static const Call next = Next<Call>("unlink");
  return RemoveName(path, [&] { return next(path); });
}

int stat(const char* path, struct stat* info) noexcept {
  static const LstatCall next = Next<LstatCall>("stat");
  return WithStaleCount(next(path, info), info);
}

int lstat(const char* path, struct stat* info) noexcept {
  static const LstatCall next = Next<LstatCall>("lstat");
  return WithStaleCount(next(path, info), info);
}

int fstat(int fd, struct stat* info) noexcept {
  using Call = int (*)(int, struct stat*);
  static const Call next = Next<Call>("fstat");
  return WithStaleCount(next(fd, info), info);
}

int fstatat(int folder, const char* path, struct stat* info, int flags) noexcept {
  using Call = int (*)(int, const char*, struct stat*, int);
  static const Call next = Next<Call>("fstatat");
  return WithStaleCount(next(folder, path, info, flags), info);
}

int statx(int folder, const char* path, int flags, unsigned int mask, struct statx* info) noexcept {
  using Call = int (*)(int, const char*, int, unsigned int, struct statx*);
  static const Call next = Next<Call>("statx");
  const int result = next(folder, path, flags, mask, info);
  if (result == 0 && (flags & AT_STATX_FORCE_SYNC) == 0 && info->stx_nlink > 0 &&
      CountsStale(makedev(info->stx_dev_major, info->stx_dev_minor), info->stx_ino))
    ++info->stx_nlink;
  return result;
}

}  // extern "C"
