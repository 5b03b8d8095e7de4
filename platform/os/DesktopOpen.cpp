/*
 * Checks a path, then hands it to the installed opener or, without one, to xdg-open. Reasons
 * travel as strings, empty meaning success, so a refusal ends the request before anything starts.
 * Requests and installs share one static pointer.
 */
#include "platform/os/DesktopOpen.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/ProcessSpawn.h"

namespace quillon::platform {
namespace {

std::shared_ptr<DesktopOpener>& Installed() {
  static std::shared_ptr<DesktopOpener> opener;
  return opener;
}

constexpr mode_t kAnyExecute = S_IXUSR | S_IXGRP | S_IXOTH;

// Empty when the path is something a user opens as a document or folder.
std::string Refusal(const std::filesystem::path& path) {
  if (path.empty() || !path.is_absolute()) return "it is not a full path";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "there is no such file";
  // Folders leave here because they normally carry execute bits, which the program test below
  // would refuse.
  if (S_ISDIR(info.st_mode)) return {};
  if (!S_ISREG(info.st_mode)) return "it is not a plain file";
  if (::access(path.c_str(), R_OK) != 0) return "the file cannot be read";
  // One bit is enough: 0654 & 0111 gives 0010 and is refused, 0644 gives 0.
  if ((info.st_mode & kAnyExecute) != 0 || path.extension() == ".desktop")
    return "it is a program, which is never started this way";
  return {};
}

std::string SpawnXdgOpen(const std::filesystem::path& path) {
  // From "/", a bare name is found along PATH alone.
  const SpawnResult started = SpawnProcess({"xdg-open", path.string()}, "/");
  if (!started) return started.error;
  ReapChildrenInBackground();
  return {};
}

}  // namespace

std::string OpenOnDesktop(const std::filesystem::path& path) {
  if (std::string refused = Refusal(path); !refused.empty()) return refused;
  // This copy keeps the opener alive through Open, even if Open installs another.
  const std::shared_ptr<DesktopOpener> opener = Installed();
  return opener ? opener->Open(path) : SpawnXdgOpen(path);
}

std::shared_ptr<DesktopOpener> InstallDesktopOpener(std::shared_ptr<DesktopOpener> opener) {
  Installed().swap(opener);
  return opener;
}

}  // namespace quillon::platform
