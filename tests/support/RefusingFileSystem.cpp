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
// With QUILLON_FAILING_DISK set to a folder, that folder is a disk that fails (a stick pulled, a
// disk gone read-only) at the first write that would take one of the hidden files of ours in it
// (a name with ".quillon-") past QUILLON_FAIL_AFTER_BYTES bytes, or at the fsync of such a file
// that is the QUILLON_FAIL_AT_FLUSH-th there: that write or fsync and, from then on,
// every write, flush, truncation, create, rename and removal there answers QUILLON_FAIL_WITH
// ("EIO", the default, or "EROFS"), and with EIO every read too. What the disk had not been given
// by a flush is lost: as the process exits (the process still sees it while it runs, as from a
// kernel's cache), each such file it held open then holds again what it held at its last fsync,
// or is removed when it never had one. With QUILLON_FAILED_DISK_GOES set to a path, the folder is
// moved there as the disk fails (its mount goes away); moved back, while the process runs or
// after, it is the disk as it comes back.
// With QUILLON_DIR_FSYNC_FAILS_WITH set to an errno name ("EINVAL", "EOPNOTSUPP", "EBADF",
// "EACCES" or "EIO"), every fsync of a folder answers that error, as a FUSE file system without
// fsyncdir or a virtual machine's shared folder answers EINVAL.
// With QUILLON_SLOW_FSYNC_MS set to a number of milliseconds, each fsync takes that long before
// it is made (a stick with many dirty pages, a network share), only of what lies in the folder
// QUILLON_SLOW_FSYNC_IN names when it is set.
// Built without fortified wrappers: open() is defined here.
#undef _FORTIFY_SOURCE
#include <dirent.h>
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
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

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

// The failing disk.
std::recursive_mutex& diskLock = *new std::recursive_mutex;
bool diskFailed = false;
std::set<std::pair<dev_t, ino_t>> onFailedDisk;  // what the disk held as it failed
// Files of ours there and what they held at their last fsync (never destroyed: read as the
// process exits).
std::map<std::pair<dev_t, ino_t>, std::string>& flushedBytes =
    *new std::map<std::pair<dev_t, ino_t>, std::string>;
int flushes = 0;

const char* FailingDisk() { return std::getenv("QUILLON_FAILING_DISK"); }

int DiskError() {
  const char* with = std::getenv("QUILLON_FAIL_WITH");
  return with && std::strcmp(with, "EROFS") == 0 ? EROFS : EIO;
}

std::string PathOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

bool OnDisk(const std::string& path) {
  const char* disk = FailingDisk();
  return disk && (path == disk || path.starts_with(std::string(disk) + "/"));
}

bool OursOnDisk(const std::string& path) {
  return OnDisk(path) && path.find(".quillon-") != std::string::npos;
}

using FstatCall = int (*)(int, struct stat*);

std::pair<dev_t, ino_t> IdOf(int fd) {
  static const FstatCall fstatNext = Next<FstatCall>("fstat");
  struct stat info;
  if (fstatNext(fd, &info) != 0) return {};
  return {info.st_dev, info.st_ino};
}

// The files of ours the process held open as the disk failed, by their path then, and what the
// disk holds of them (nothing: not there at all).
std::vector<std::pair<std::string, std::optional<std::string>>>& unflushed =
    *new std::vector<std::pair<std::string, std::optional<std::string>>>;

// The disk holds only what was flushed to it: each file of `unflushed`, found under `to` in place
// of `from`.
void LoseWhatWasNotFlushed(const std::string& from, const std::string& to) {
  using UnlinkCall = int (*)(const char*);
  static const UnlinkCall unlinkNext = Next<UnlinkCall>("unlink");
  const std::lock_guard guard(diskLock);
  for (const auto& [was, bytes] : unflushed) {
    const std::string path = was.starts_with(from + "/") ? to + was.substr(from.size()) : was;
    if (!bytes) {
      unlinkNext(path.c_str());
      continue;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) continue;
    static_cast<void>(std::fwrite(bytes->data(), 1, bytes->size(), file));
    std::fclose(file);
  }
  unflushed.clear();
}

// A disk whose mount went away (QUILLON_FAILED_DISK_GOES) is back once its folder is moved back:
// holding what was flushed to it, it takes every call again.
void BackWhenMovedBack() {
  static const LstatCall lstatNext = Next<LstatCall>("lstat");
  const char* gone = std::getenv("QUILLON_FAILED_DISK_GOES");
  struct stat info;
  if (!diskFailed || !gone || lstatNext(FailingDisk(), &info) != 0) return;
  LoseWhatWasNotFlushed(gone, FailingDisk());
  onFailedDisk.clear();
  diskFailed = false;
}

// True when the failed disk holds what `fd` is open on.
bool FailedFd(int fd) {
  const std::lock_guard guard(diskLock);
  BackWhenMovedBack();
  return diskFailed && onFailedDisk.count(IdOf(fd)) > 0;
}

bool FailedPath(const char* path) {
  const std::lock_guard guard(diskLock);
  BackWhenMovedBack();
  return diskFailed && path && OnDisk(path);
}

// The disk fails now: what it had not been given by a flush is lost, and it may go away.
void FailDisk() {
  using RenameCall = int (*)(const char*, const char*);
  static const RenameCall renameNext = Next<RenameCall>("rename");
  static const LstatCall lstatNext = Next<LstatCall>("lstat");
  const std::lock_guard guard(diskLock);
  if (diskFailed) return;
  const std::string disk = FailingDisk();
  const char* gone = std::getenv("QUILLON_FAILED_DISK_GOES");
  struct stat info;
  if (lstatNext(disk.c_str(), &info) == 0) onFailedDisk.insert({info.st_dev, info.st_ino});
  // Its files by name: one renamed through a hard link is no longer under the name it was opened by.
  std::map<std::pair<dev_t, ino_t>, std::string> named;
  if (DIR* folder = ::opendir(disk.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (lstatNext((disk + "/" + name).c_str(), &info) != 0) continue;
      onFailedDisk.insert({info.st_dev, info.st_ino});
      if (name.find(".quillon-") != std::string::npos)
        named[{info.st_dev, info.st_ino}] = (gone ? std::string(gone) : disk) + "/" + name;
    }
    ::closedir(folder);
  }
  for (int fd = 0; fd < 1024; ++fd) {
    const auto id = IdOf(fd);
    const auto name = named.find(id);
    if (name == named.end() || !OnDisk(PathOf(fd))) continue;
    const auto flushed = flushedBytes.find(id);
    unflushed.push_back({name->second, flushed == flushedBytes.end()
                                           ? std::nullopt
                                           : std::optional(flushed->second)});
  }
  if (gone) renameNext(disk.c_str(), gone);
  diskFailed = true;
}

// As the process ends, the disk holds only what was flushed to it.
__attribute__((destructor)) void LoseWhatWasNotFlushedAtExit() {
  if (FailingDisk()) LoseWhatWasNotFlushed(FailingDisk(), FailingDisk());
}

// A write of `count` bytes at `offset` (-1: the file's position) into `fd`: false when the disk
// fails, or failed, under it.
bool DiskTakes(int fd, off_t offset, std::size_t count) {
  if (!FailingDisk()) return true;
  if (FailedFd(fd)) return false;
  const char* after = std::getenv("QUILLON_FAIL_AFTER_BYTES");
  if (!after || !OursOnDisk(PathOf(fd))) return true;
  const off_t at = offset >= 0 ? offset : ::lseek(fd, 0, SEEK_CUR);
  if (at + static_cast<off_t>(count) <= std::atoll(after)) return true;
  FailDisk();
  return false;
}

// The error a folder's fsync answers, QUILLON_DIR_FSYNC_FAILS_WITH; 0 for none, or for a file.
int FolderFsyncError(int fd) {
  const char* with = std::getenv("QUILLON_DIR_FSYNC_FAILS_WITH");
  if (!with) return 0;
  static const FstatCall fstatNext = Next<FstatCall>("fstat");
  struct stat info;
  if (fstatNext(fd, &info) != 0 || !S_ISDIR(info.st_mode)) return 0;
  const std::pair<const char*, int> errors[] = {
      {"EINVAL", EINVAL}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EBADF", EBADF}, {"EACCES", EACCES}};
  for (const auto& [name, error] : errors)
    if (std::strcmp(with, name) == 0) return error;
  return EIO;
}

// A slow disk's fsync takes its time.
void SlowFsync(int fd) {
  const char* ms = std::getenv("QUILLON_SLOW_FSYNC_MS");
  if (!ms) return;
  const char* folder = std::getenv("QUILLON_SLOW_FSYNC_IN");
  const std::string path = PathOf(fd);
  if (folder && path != folder && !path.starts_with(std::string(folder) + "/")) return;
  const long total = std::atol(ms);
  const timespec wait = {total / 1000, (total % 1000) * 1'000'000};
  ::nanosleep(&wait, nullptr);
}

}  // namespace

extern "C" {

int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
              unsigned int flags) noexcept {
  if (FailedPath(from) || FailedPath(to)) return Refused(DiskError());
  if (flags != 0) return Refused(EINVAL);
  using Call = int (*)(int, const char*, int, const char*, unsigned int);
  static const Call next = Next<Call>("renameat2");
  return next(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) noexcept {
  if (FailedPath(from) || FailedPath(to)) return Refused(DiskError());
  if (LinksRefused()) return Refused(EPERM);
  using Call = int (*)(const char*, const char*);
  static const Call next = Next<Call>("link");
  return DieAfterClaim(next(from, to), to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
  if (FailedPath(from) || FailedPath(to)) return Refused(DiskError());
  if (LinksRefused()) return Refused(EPERM);
  using Call = int (*)(int, const char*, int, const char*, int);
  static const Call next = Next<Call>("linkat");
  return DieAfterClaim(next(fromFolder, from, toFolder, to, flags), to);
}

int symlink(const char* text, const char* to) noexcept {
  if (FailedPath(to)) return Refused(DiskError());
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
  if ((flags & (O_CREAT | O_WRONLY | O_RDWR)) != 0 && FailedPath(path)) return Refused(DiskError());
  using Call = int (*)(const char*, int, ...);
  static const Call next = Next<Call>("open");
  const int fd = next(path, flags, mode);
  return (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) ? DieAfterClaim(fd, path) : fd;
}

int rename(const char* from, const char* to) noexcept {
  if (FailedPath(from) || FailedPath(to)) return Refused(DiskError());
  const char* dying = std::getenv("QUILLON_DIE_AT_RENAME_TO");
  if (dying && std::strcmp(FileName(to), dying) == 0) ::kill(::getpid(), SIGKILL);
  using Call = int (*)(const char*, const char*);
  static const Call next = Next<Call>("rename");
  return next(from, to);
}

int unlink(const char* path) noexcept {
  if (FailedPath(path)) return Refused(DiskError());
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

ssize_t write(int fd, const void* data, size_t count) {
  if (!DiskTakes(fd, -1, count)) return Refused(DiskError());
  using Call = ssize_t (*)(int, const void*, size_t);
  static const Call next = Next<Call>("write");
  return next(fd, data, count);
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
  if (!DiskTakes(fd, offset, count)) return Refused(DiskError());
  using Call = ssize_t (*)(int, const void*, size_t, off_t);
  static const Call next = Next<Call>("pwrite");
  return next(fd, data, count, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset) {
  return pwrite(fd, data, count, offset);
}

ssize_t read(int fd, void* data, size_t count) {
  if (DiskError() == EIO && FailedFd(fd)) return Refused(EIO);
  using Call = ssize_t (*)(int, void*, size_t);
  static const Call next = Next<Call>("read");
  return next(fd, data, count);
}

ssize_t pread(int fd, void* data, size_t count, off_t offset) {
  if (DiskError() == EIO && FailedFd(fd)) return Refused(EIO);
  using Call = ssize_t (*)(int, void*, size_t, off_t);
  static const Call next = Next<Call>("pread");
  return next(fd, data, count, offset);
}

ssize_t pread64(int fd, void* data, size_t count, off_t offset) {
  return pread(fd, data, count, offset);
}

int ftruncate(int fd, off_t length) noexcept {
  if (FailedFd(fd)) return Refused(DiskError());
  using Call = int (*)(int, off_t);
  static const Call next = Next<Call>("ftruncate");
  return next(fd, length);
}

int ftruncate64(int fd, off_t length) noexcept { return ftruncate(fd, length); }

int fsync(int fd) {
  SlowFsync(fd);
  if (FailedFd(fd)) return Refused(DiskError());
  if (const int error = FolderFsyncError(fd)) return Refused(error);
  const bool ours = FailingDisk() && OursOnDisk(PathOf(fd));
  const char* failAt = std::getenv("QUILLON_FAIL_AT_FLUSH");
  if (ours && failAt) {
    const std::lock_guard guard(diskLock);
    if (++flushes == std::atoi(failAt)) {
      FailDisk();
      return Refused(DiskError());
    }
  }
  using Call = int (*)(int);
  static const Call next = Next<Call>("fsync");
  const int result = next(fd);
  if (result == 0 && ours) {
    using PreadCall = ssize_t (*)(int, void*, size_t, off_t);
    static const PreadCall preadNext = Next<PreadCall>("pread");
    std::string bytes;
    char buffer[65536];
    for (ssize_t n;
         (n = preadNext(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()))) > 0;)
      bytes.append(buffer, static_cast<std::size_t>(n));
    const std::lock_guard guard(diskLock);
    flushedBytes[IdOf(fd)] = std::move(bytes);
  }
  return result;
}

}  // extern "C"
