#include "platform/files/ModulePath.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <system_error>

namespace quillon::platform {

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
  std::error_code error;
  auto path = std::filesystem::absolute(map->l_name, error);
  return error ? std::filesystem::path{map->l_name} : path;
}

std::filesystem::path OwnModulePath() {
  static const int kMarker = 0;  // any address inside this library
  return ModulePathOf(&kMarker);
}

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
