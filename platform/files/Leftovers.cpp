#include "platform/files/Leftovers.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/text/TextCodec.h"

namespace quillon::platform {
namespace {

constexpr int kRecoveredNames = 100;

bool IsLeftoverName(const std::string& name, const std::string& target) {
  const std::string prefix = "." + target + ".";
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
         std::all_of(
             name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
             });
}

// The leftover open and locked, or -1 when the entry is anything else or a writer holds it.
int OpenLeftover(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held, named;
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
      held.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(path.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
      named.st_dev == held.st_dev)
    return fd;
  ::close(fd);
  return -1;
}

// The repaired file under the first free recovered name; empty when none is free.
std::filesystem::path KeepRecovered(const std::filesystem::path& leftover,
                                    const std::filesystem::path& target) {
  for (int n = 1; n <= kRecoveredNames; ++n) {
    const std::string tag = n == 1 ? " (recovered)" : " (recovered " + std::to_string(n) + ")";
    const std::filesystem::path name =
        target.parent_path() / (target.stem().string() + tag + target.extension().string());
    if (::renameat2(AT_FDCWD, leftover.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

LeftoverFile::~LeftoverFile() { ::close(fd_); }

std::int64_t LeftoverFile::Size() const {
  struct stat info;
  return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

std::int64_t LeftoverFile::ReadAt(std::int64_t offset, void* data, std::int64_t count) const {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd_, static_cast<char*>(data) + done,
                              static_cast<std::size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

bool LeftoverFile::WriteAt(std::int64_t offset, const void* data, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd_, static_cast<const char*>(data) + done,
                               static_cast<std::size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

bool LeftoverFile::Truncate(std::int64_t size) { return ::ftruncate(fd_, size) == 0; }

std::vector<LeftoverOutcome> RecoverLeftovers(const std::filesystem::path& target,
                                              const std::function<bool(LeftoverFile&)>& repair) {
  std::vector<LeftoverOutcome> outcomes;
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string name = target.filename().string();
  std::error_code error;
  std::vector<std::filesystem::path> found;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error))
    if (IsLeftoverName(it->path().filename().string(), name)) found.push_back(it->path());
  std::sort(found.begin(), found.end());
  for (const std::filesystem::path& path : found) {
    const int fd = OpenLeftover(path);
    if (fd < 0) continue;
    LeftoverFile file(fd, path);
    if (repair(file) && ::fsync(fd) == 0) {
      // Still locked while renamed: no other cleaner takes it meanwhile.
      const std::filesystem::path kept = KeepRecovered(path, folder / name);
      outcomes.push_back({path, kept.empty() ? path : kept});
    } else {
      ::unlink(path.c_str());
      outcomes.push_back({path, {}});
    }
  }
  return outcomes;
}

std::u16string LeftoverText(const LeftoverOutcome& outcome) {
  const std::u16string leftover = Utf8ToUtf16(outcome.leftover.filename().string());
  if (outcome.kept.empty())
    return u"A take cut short by a crash held nothing to keep: " + leftover + u" was removed.";
  if (outcome.kept == outcome.leftover)
    return u"A take cut short by a crash stays as " + leftover +
           u": no free name to keep it under.";
  return u"A take cut short by a crash was kept as " +
         Utf8ToUtf16(outcome.kept.filename().string()) + u".";
}

}  // namespace quillon::platform
