/*
 * Keeps a process-wide, mutex-guarded set of folder paths that NoteFolderGone fills and
 * MakeFolderUnlessGone consults before creating a missing folder.
 */
#include "platform/files/GoneFolders.h"

#include <mutex>
#include <set>
#include <system_error>

namespace quillon::platform {
namespace {

std::mutex& GoneLock() {
  static std::mutex lock;
  return lock;
}

// One spelling of a folder's path: no "." or "..", no separator at its end.
std::filesystem::path Spelled(const std::filesystem::path& folder) {
  const std::filesystem::path normal = folder.lexically_normal();
  // "/a/b/" keeps its final separator when normalized, so its filename is empty and parent_path
  // gives "/a/b".
  return normal.has_filename() ? normal : normal.parent_path();
}

std::set<std::filesystem::path>& Gone() {
  static std::set<std::filesystem::path> folders;
  return folders;
}

}  // namespace

void NoteFolderGone(const std::filesystem::path& folder) {
  const std::lock_guard guard(GoneLock());
  Gone().insert(Spelled(folder));
}

bool MakeFolderUnlessGone(const std::filesystem::path& folder) {
  std::error_code error;
  // Asked first, since entries are never erased: a folder brought back counts as there.
  if (std::filesystem::is_directory(folder, error)) return true;
  {
    const std::lock_guard guard(GoneLock());
    if (Gone().contains(Spelled(folder))) return false;
  }
  std::filesystem::create_directories(folder, error);
  // Asked anew because create_directories also returns false when the folder already exists.
  return std::filesystem::is_directory(folder, error);
}

}  // namespace quillon::platform
