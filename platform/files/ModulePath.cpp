#include "platform/files/ModulePath.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace quillon::platform {

namespace {

// The file the kernel mapped at `base` (the start of a loaded file's first mapping): absolute,
// with every link resolved, whatever path or working folder the loader was given. Empty when
// no file is mapped there or it has been deleted since.
std::filesystem::path MappedFileAt(const void* base) {
  std::ifstream maps("/proc/self/maps");
  const auto wanted = reinterpret_cast<std::uintptr_t>(base);
  std::string line;
  while (std::getline(maps, line)) {
    // "start-end perms offset dev inode   path"
    char* end = nullptr;
    const std::uintptr_t start = std::strtoull(line.c_str(), &end, 16);
    if (start != wanted || *end != '-') continue;
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    fields >> range >> perms >> offset >> device >> inode;
    std::string path;
    std::getline(fields >> std::ws, path);
    if (path.empty() || path.front() != '/' || path.ends_with(" (deleted)")) return {};
    return path;
  }
  return {};
}

}  // namespace

std::filesystem::path ModulePathOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || !map)
    return {};
  // The executable's link map has no name (dladdr would give argv[0], which may be relative to
  // a directory the process has left); the kernel knows its real path.
  if (map->l_name == nullptr || map->l_name[0] == '\0') {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path{} : self;
  }
  // The loader's name is the path it was given: relative to the folder it was loaded from, or
  // a link. The kernel's mapping names the real file.
  if (auto mapped = MappedFileAt(info.dli_fbase); !mapped.empty()) return mapped;
  std::error_code error;
  auto path = std::filesystem::weakly_canonical(map->l_name, error);
  return error ? std::filesystem::path{map->l_name} : path;
}

std::filesystem::path OwnModulePath() {
  static const int kMarker = 0;  // any address inside this library
  static const std::filesystem::path own = ModulePathOf(&kMarker);
  return own;
}

namespace {
// Resolved as the library is loaded, before anything can move the file or the working folder.
[[maybe_unused]] const bool kOwnPathResolved = !OwnModulePath().empty();
}  // namespace

std::filesystem::path ModulePathStem(const std::filesystem::path& libraryFile) {
  return libraryFile.parent_path() / libraryFile.stem();
}

std::filesystem::path OwnModulePathStem() { return ModulePathStem(OwnModulePath()); }

std::filesystem::path DataFolderFor(const std::filesystem::path& libraryFile) {
  return ModulePathStem(libraryFile) / "";
}

std::filesystem::path OwnDataFolder() { return DataFolderFor(OwnModulePath()); }

std::uint64_t FileLastWriteTime(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
}

}  // namespace quillon::platform
