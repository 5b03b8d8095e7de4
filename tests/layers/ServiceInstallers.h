#pragma once
// The seam rule of the services (docs/services.md): an installer is called only by
// WireServices() in plugin/services/Services.cpp, so that a program gets exactly the services it
// wires. The installers are the functions WireServices() calls, and those an installer calls in
// turn (a wrapper such as InstallRegistryModuleTypeLink and the SetModuleTypeLink inside it).
// Any other use of one, however it is spelt (a static variable's initialiser, an object whose
// constructor installs, braces, a pointer to the installer), is named with its file and line.
// Comments, string literals and the installers' own declarations do not count.

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::layers {

// Prints each use of an installer outside WireServices() among `files` (paths relative to
// `root`) and answers how many there were; one more when Services.cpp names no installer.
int CheckServiceInstallers(const std::filesystem::path& root,
                           const std::vector<std::string>& files);

}  // namespace quillon::layers
