#pragma once
// Whether a file is quillon.so as the build makes it, or a bundle made from it: a 64-bit x86-64
// ELF shared object whose debug link names quillon.so.debug (plugin/CMakeLists.txt adds it). A
// project bundled into any other file lies where no loader looks for it. Only the file's headers
// are read; nothing in it runs. Any thread; no shared state.

#include <filesystem>
#include <string>

namespace quillon::tools {

// Why `plugin` is not quillon.so, or empty when it is.
std::string NotQuillonPlugin(const std::filesystem::path& plugin);

}  // namespace quillon::tools
