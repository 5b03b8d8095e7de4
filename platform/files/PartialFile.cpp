#include "platform/files/PartialFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace quillon::platform {
namespace {

constexpr std::string_view kMark = ".quillon-partial-";
constexpr std::size_t kUniqueLetters = 6;  // what mkostemp puts in place of "XXXXXX"
constexpr int kRecoveredNames = 100;

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

PartialFile CreateBeside(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  for (int attempt = 0; attempt < 3; ++attempt) {
    // mkostemp opens with O_CREAT | O_EXCL: a link at the temporary name is never followed.
    std::string pattern =
        (folder / ("." + target.filename().string() + std::string(kMark) + "XXXXXX")).string();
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

bool IsPartialName(std::string_view name, std::string_view target) {
  const std::size_t prefix = 1 + target.size() + kMark.size();
  return name.size() == prefix + kUniqueLetters && name.front() == '.' &&
         name.substr(1, target.size()) == target &&
         name.substr(1 + target.size(), kMark.size()) == kMark &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix), name.end(),
                     IsLetterOrDigit);
}

std::filesystem::path KeepRecovered(const std::filesystem::path& partial,
                                    const std::filesystem::path& target) {
  for (int n = 1; n <= kRecoveredNames; ++n) {
    const std::string tag = n == 1 ? " (recovered)" : " (recovered " + std::to_string(n) + ")";
    const std::filesystem::path name =
        target.parent_path() / (target.stem().string() + tag + target.extension().string());
    if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace quillon::platform
