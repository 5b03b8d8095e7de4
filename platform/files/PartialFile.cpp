#include "platform/files/PartialFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/RenameNoReplace.h"

namespace quillon::platform {
namespace {

constexpr std::string_view kPartial = "quillon-partial-";
constexpr std::string_view kWhole = "quillon-whole-";
constexpr std::size_t kUniqueLetters = 6;  // what mkostemp puts in place of "XXXXXX"
constexpr std::size_t kHashDigits = 16;
constexpr int kRecoveredNames = 100;
constexpr long kCommonNameMax = 255;

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The longest file name the folder takes.
std::size_t NameMax(const std::filesystem::path& folder) {
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return static_cast<std::size_t>(max > 0 ? max : kCommonNameMax);
}

// FNV-1a, 64 bits, as 16 hex digits: the same name always gives the same digits.
std::string NameHash(std::string_view name) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : name) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x100000001B3ull;
  }
  std::string digits(kHashDigits, '0');
  for (std::size_t i = 0; i < kHashDigits; ++i)
    digits[kHashDigits - 1 - i] = "0123456789abcdef"[(hash >> (4 * i)) & 0xF];
  return digits;
}

// The marked name of `target` without its unique letters. The short form unless its partial name
// would not fit the folder; both marks take the same form.
std::string MarkPrefix(const std::filesystem::path& target, std::string_view word) {
  const std::string name = target.filename().string();
  if (1 + name.size() + 1 + kPartial.size() + kUniqueLetters <= NameMax(FolderOf(target)))
    return "." + name + "." + std::string(word);
  return "." + std::string(word) + NameHash(name) + "-";
}

bool HasMark(std::string_view name, const std::filesystem::path& target, std::string_view word) {
  const std::string prefix = MarkPrefix(target, word);
  return name.size() == prefix.size() + kUniqueLetters && name.starts_with(prefix) &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     IsLetterOrDigit);
}

// "<stem><tag><extension>", the stem cut (never inside a UTF-8 character) to fit `max`; empty
// when not even a byte of it fits.
std::string TaggedName(const std::filesystem::path& target, const std::string& tag,
                       std::size_t max) {
  std::string stem = target.stem().string();
  const std::string extension = target.extension().string();
  if (tag.size() + extension.size() >= max) return {};
  std::size_t keep = std::min(stem.size(), max - tag.size() - extension.size());
  while (keep > 0 && keep < stem.size() && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
    --keep;
  if (keep == 0) return {};
  stem.resize(keep);
  return stem + tag + extension;
}

}  // namespace

PartialFile CreateBeside(const std::filesystem::path& target) {
  const std::filesystem::path folder = FolderOf(target);
  if (target.filename().string().size() > NameMax(folder)) {
    errno = ENAMETOOLONG;
    return {};
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    // mkostemp opens with O_CREAT | O_EXCL: a link at the temporary name is never followed.
    std::string pattern = (folder / (MarkPrefix(target, kPartial) + "XXXXXX")).string();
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

PartialMark MarkOf(std::string_view name, const std::filesystem::path& target) {
  if (HasMark(name, target, kPartial)) return PartialMark::partial;
  if (HasMark(name, target, kWhole)) return PartialMark::whole;
  return PartialMark::none;
}

bool HasWholeMark(std::string_view name) {
  const std::size_t at = name.rfind(kWhole);
  if (at == std::string_view::npos) return false;
  std::string_view rest = name.substr(at + kWhole.size());
  // The long form: the name's hash and a dash before the letters.
  if (rest.size() == kHashDigits + 1 + kUniqueLetters && rest[kHashDigits] == '-')
    rest.remove_prefix(kHashDigits + 1);
  return rest.size() == kUniqueLetters && std::all_of(rest.begin(), rest.end(), IsLetterOrDigit);
}

std::filesystem::path WholeNameOf(const std::filesystem::path& partial) {
  std::string name = partial.filename().string();
  // The mark is the last of the name: a target's own name may hold the same words.
  const std::size_t at = name.rfind(kPartial);
  if (at == std::string::npos) return {};
  name.replace(at, kPartial.size(), kWhole);
  return partial.parent_path() / name;
}

std::vector<std::filesystem::path> RecoveredNames(const std::filesystem::path& target) {
  const std::size_t max = NameMax(FolderOf(target));
  std::vector<std::filesystem::path> names;
  for (int n = 1; n <= kRecoveredNames; ++n) {
    const std::string tag = n == 1 ? " (recovered)" : " (recovered " + std::to_string(n) + ")";
    const std::string fitted = TaggedName(target, tag, max);
    if (fitted.empty()) break;
    names.push_back(target.parent_path() / fitted);
  }
  return names;
}

std::filesystem::path KeepRecovered(const std::filesystem::path& partial,
                                    const std::filesystem::path& target) {
  for (const std::filesystem::path& name : RecoveredNames(target)) {
    if (RenameNoReplace(partial, name)) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace quillon::platform
