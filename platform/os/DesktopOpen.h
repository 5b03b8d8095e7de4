#pragma once
// Opening a document or folder with the desktop's application for it (xdg-open), never through a
// shell: the path is one argument of a fixed argument list, and the opener is looked for along
// PATH only (never in a folder a project writes into). Only an existing folder, or an existing
// regular file the user may read that is not a program (no execute permission, not a ".desktop"
// launcher), is opened; anything else is refused with the reason. An installed opener (tests)
// takes the requests that pass those checks in place of xdg-open. GUI thread.

#include <filesystem>
#include <memory>
#include <string>

namespace quillon::platform {

class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Empty when the opener started; else why not.
  virtual std::string Open(const std::filesystem::path& path) = 0;
};

// Empty when the path was handed to the opener and it started; else the reason it was refused
// or failed to start.
std::string OpenOnDesktop(const std::filesystem::path& path);

// Installs the opener of every request (null: xdg-open); answers the one it replaced.
std::shared_ptr<DesktopOpener> InstallDesktopOpener(std::shared_ptr<DesktopOpener> opener);

}  // namespace quillon::platform
