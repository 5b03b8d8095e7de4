#include "platform/files/ModulePath.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempFolder.h"

namespace quillon::platform {
namespace {

namespace fs = std::filesystem;
using OwnPathFunction = long (*)(char*, long);

std::string OwnPathOfLoadedLibrary(void* handle) {
  const auto ownPath = reinterpret_cast<OwnPathFunction>(dlsym(handle, "quillon_test_own_path"));
  char buffer[4096];
  return ownPath && ownPath(buffer, sizeof buffer) > 0 ? buffer : "";
}

TEST(ModulePath, TheTestExecutableIsItsOwnModule) {
  const fs::path own = OwnModulePath();
  EXPECT_TRUE(own.is_absolute()) << own;
  EXPECT_TRUE(fs::equivalent(own, QUILLON_TEST_EXECUTABLE)) << own;
}

TEST(ModulePath, ALoadedLibraryKnowsItsOwnFile) {
  void* handle = dlopen(QUILLON_TEST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  EXPECT_EQ(OwnPathOfLoadedLibrary(handle), QUILLON_TEST_LIBRARY);
  EXPECT_EQ(ModulePathOf(dlsym(handle, "quillon_test_answer")), fs::path(QUILLON_TEST_LIBRARY));
  dlclose(handle);
}

// However the host names the file, the library answers the real file: loaded by a relative
// path and asked after the process changed folder, or loaded through a link. Each case uses a
// distinct copy, so the loader maps it afresh.
TEST(ModulePath, ALibraryAnswersItsRealFileHoweverItWasLoaded) {
  test::TempFolder folder;
  fs::create_directories(folder / "real");
  fs::create_directories(folder / "elsewhere");
  struct Case {
    const char* file;    // the copy, under real/
    const char* link;    // a link to it made first, relative to the temporary folder ("" none)
    const char* loadAs;  // the path given to the loader, from the folder loaded in
    const char* loadIn;  // the working folder while loading
    const char* askIn;   // the working folder while asking
  };
  const Case cases[] = {
      {"relative.so", "", "./relative.so", "real", "elsewhere"},
      {"dotted.so", "", "../real/./dotted.so", "elsewhere", "real"},
      {"linked.so", "elsewhere/link.so", "./link.so", "elsewhere", "elsewhere"},
      {"far.so", "elsewhere/far-link.so", "../elsewhere/far-link.so", "real", "."},
  };
  const fs::path before = fs::current_path();
  for (const Case& c : cases) {
    const fs::path real = folder / "real" / c.file;
    fs::copy_file(QUILLON_TEST_LIBRARY, real);
    if (*c.link) fs::create_symlink(real, folder / c.link);
    const fs::path loadAs = c.loadAs;
    fs::current_path(folder / c.loadIn);
    void* handle = dlopen(loadAs.c_str(), RTLD_NOW | RTLD_LOCAL);
    fs::current_path(folder / c.askIn);
    const std::string own = handle ? OwnPathOfLoadedLibrary(handle) : "";
    const fs::path byAddress =
        handle ? ModulePathOf(dlsym(handle, "quillon_test_answer")) : fs::path{};
    fs::current_path(before);
    ASSERT_NE(handle, nullptr) << dlerror();
    dlclose(handle);
    EXPECT_EQ(own, fs::canonical(real).string()) << c.file;
    EXPECT_EQ(byAddress, fs::canonical(real)) << c.file;
  }
}

TEST(ModulePath, AnAddressOutsideEveryFileHasNoModule) {
  int onTheStack = 0;
  EXPECT_TRUE(ModulePathOf(&onTheStack).empty());
  EXPECT_TRUE(ModulePathOf(nullptr).empty());
}

TEST(ModulePath, DataFolderIsBesideTheLibraryNamedWithoutItsExtension) {
  struct Case {
    const char* library;
    const char* folder;
  };
  const Case cases[] = {
      {"/opt/vst/quillon.so", "/opt/vst/quillon/"},
      {"/opt/v1.2/quillon.so", "/opt/v1.2/quillon/"},  // a dot in a folder name stays
      {"/opt/vst/My.Synth.so", "/opt/vst/My.Synth/"},  // only the last extension goes
      {"plugins/quillon.so", "plugins/quillon/"},
  };
  for (const auto& c : cases) EXPECT_EQ(DataFolderFor(c.library).string(), c.folder) << c.library;
}

TEST(ModulePath, PathStemCutsOnlyTheFileNamesExtension) {
  struct Case {
    const char* library;
    const char* stem;
  };
  const Case cases[] = {
      {"/opt/vst/quillon.so", "/opt/vst/quillon"},
      {"/opt/a.b/x", "/opt/a.b/x"},  // no extension: a dot in a folder name is not cut
      {"/opt/a.b/x.y.so", "/opt/a.b/x.y"},
  };
  for (const auto& c : cases) EXPECT_EQ(ModulePathStem(c.library).string(), c.stem) << c.library;
  EXPECT_EQ(OwnModulePathStem() / "", OwnDataFolder());
}

TEST(ModulePath, LastWriteTimeInNanosecondsAndZeroWhenMissing) {
  test::TempFolder folder;
  const fs::path file = folder / "module.qnp";
  std::ofstream(file) << "x";
  const timespec times[2] = {{1'700'000'000, 250'000'000}, {1'700'000'000, 250'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(FileLastWriteTime(file), 1'700'000'000'250'000'000u);
  EXPECT_EQ(FileLastWriteTime(folder / "missing.qnp"), 0u);
}

}  // namespace
}  // namespace quillon::platform
