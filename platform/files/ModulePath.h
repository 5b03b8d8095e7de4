#pragma once
// Where the running code lives on disk. Every folder the system uses follows from the path of its
// own library file (quillon.so); nothing comes from settings or the environment.
// Any thread; the answers do not change while the library stays loaded.

#include <cstdint>
#include <filesystem>

namespace quillon::platform {

// Real absolute path of the loaded file (shared library or the executable itself) that contains
// `address`, links resolved, however the loader was given it; empty when the address lies in no
// loaded file.
std::filesystem::path ModulePathOf(const void* address);

// ModulePathOf this library, resolved once as it is loaded: quillon.so inside the plug-in, the
// test executable in the tests.
std::filesystem::path OwnModulePath();

// The plug-in data folder of a library file: beside it, named like it without its extension,
// with a trailing separator (".../quillon.so" -> ".../quillon/"). Only the file name loses its
// extension; dots in folder names stay.
std::filesystem::path DataFolderFor(const std::filesystem::path& libraryFile);

// A library file's path without the extension of its file name ("/x/quillon.so" -> "/x/quillon",
// "/a.b/x" -> "/a.b/x"): the data folder without its trailing separator.
std::filesystem::path ModulePathStem(const std::filesystem::path& libraryFile);

// ModulePathStem(OwnModulePath()).
std::filesystem::path OwnModulePathStem();

// DataFolderFor(OwnModulePath()).
std::filesystem::path OwnDataFolder();

// Last-write time of a file in nanoseconds since the Unix epoch; 0 when it cannot be read, so
// a missing file counts as older than any existing one (as does one dated before 1970).
std::uint64_t FileLastWriteTime(const std::filesystem::path& file);

}  // namespace quillon::platform
