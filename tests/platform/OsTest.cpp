#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/os/DynamicLibrary.h"
#include "platform/os/SystemError.h"
#include "tests/support/TempFolder.h"

namespace quillon::platform {
namespace {

TEST(DynamicLibrary, LoadsALibraryAndCallsAnExport) {
  DynamicLibrary library;
  ASSERT_TRUE(library.Load(QUILLON_TEST_LIBRARY)) << library.ErrorText();
  const auto answer = library.SymbolAs<int (*)()>("quillon_test_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_TRUE(library.ErrorText().empty());

  DynamicLibrary moved = std::move(library);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_TRUE(moved.IsLoaded());
  moved.Free();
  EXPECT_FALSE(moved.IsLoaded());
}

TEST(DynamicLibrary, MissingExportAnswersNullWithTheLoadersReason) {
  DynamicLibrary library;
  ASSERT_TRUE(library.Load(QUILLON_TEST_LIBRARY));
  EXPECT_EQ(library.Symbol("MP_GetFactory"), nullptr);
  EXPECT_NE(library.ErrorText().find("MP_GetFactory"), std::string::npos) << library.ErrorText();
}

TEST(DynamicLibrary, FailedLoadsExplainThemselves) {
  DynamicLibrary library;
  EXPECT_FALSE(library.Load("/nonexistent/Pad.qnp"));
  EXPECT_NE(library.ErrorText().find("/nonexistent/Pad.qnp"), std::string::npos)
      << library.ErrorText();
  EXPECT_NE(library.ErrorText().find("No such file"), std::string::npos) << library.ErrorText();

  // A file that is not a library.
  EXPECT_FALSE(library.Load(__FILE__));
  EXPECT_FALSE(library.ErrorText().empty());

  // A bare name is a file in the current folder, never a library found along the system paths.
  EXPECT_FALSE(library.Load("libc.so.6"));
  EXPECT_FALSE(library.IsLoaded());

  EXPECT_EQ(library.Symbol("main"), nullptr);
  EXPECT_FALSE(library.ErrorText().empty());
}

// Module folders are scanned while a plug-in is constructed: a planted FIFO, device or folder
// must answer an error at once, never block the host.
TEST(DynamicLibrary, OnlyRegularFilesAreLoaded) {
  test::TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe.qnp").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "pipe.qnp", folder / "link.qnp");
  for (const std::filesystem::path& file : {folder / "pipe.qnp", folder / "link.qnp", folder.Path(),
                                            std::filesystem::path("/dev/zero")}) {
    DynamicLibrary library;
    EXPECT_FALSE(library.Load(file)) << file;
    EXPECT_NE(library.ErrorText().find("not a regular file"), std::string::npos)
        << library.ErrorText();
    EXPECT_FALSE(library.IsLoaded());
  }
}

TEST(SystemError, TextOfAnErrorNumber) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
  EXPECT_FALSE(SystemErrorText(-12345).empty());
  errno = ENOSPC;
  EXPECT_EQ(LastSystemErrorText(), "No space left on device");
}

}  // namespace
}  // namespace quillon::platform
