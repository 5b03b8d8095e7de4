// Preloaded (LD_PRELOAD) into a test's child process, this library makes the file system look like
// NFS or a FUSE file system without rename2 to everything in the process, quillon.so included:
// renameat2 refuses any flag (EINVAL), as those do. With QUILLON_REFUSE_LINKS set, hard links are
// refused too (EPERM), as some FUSE file systems refuse them. With QUILLON_DIE_AT_RENAME_TO set to
// a file name, the process is killed as a crash would kill it at the moment it calls rename() to
// give a file that name: the last step of a finished take.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
  return next(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
  if (LinksRefused()) return Refused(EPERM);
  using Call = int (*)(int, const char*, int, const char*, int);
  static const Call next = Next<Call>("linkat");
  return next(fromFolder, from, toFolder, to, flags);
}

int rename(const char* from, const char* to) noexcept {
  const char* dying = std::getenv("QUILLON_DIE_AT_RENAME_TO");
  const char* name = std::strrchr(to, '/');
  if (dying && std::strcmp(name ? name + 1 : to, dying) == 0) ::kill(::getpid(), SIGKILL);
  using Call = int (*)(const char*, const char*);
  static const Call next = Next<Call>("rename");
  return next(from, to);
}

}  // extern "C"
