/*
 * Checks how paths are taken apart and joined as text, and whether a file can be opened. The text
 * functions accept both slash and backslash on whichever system runs them. Only the last test
 * touches the disk, in a temporary folder that it creates and removes.
 */
#include "engine/text/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/text/CodePages.h"

namespace quillon {
namespace {

TEST(Paths, ExtensionStripAndName) {
  struct Case {
    std::u16string path, extension, stripped, name;
  };
  // Only a dot behind the last separator counts, so "Dir.x" gives no extension. In ".wav" the dot
  // opens the name: the extension is empty, yet stripping still cuts there and leaves nothing.
  // Extensions come back in lower case, while names keep theirs.
  const Case cases[] = {
      {u"C:\\Dir.x\\File", u"", u"C:\\Dir.x\\File", u"File"},
      {u"Sound.WAV", u"wav", u"Sound", u"Sound.WAV"},
      {u".wav", u"", u"", u".wav"},
      {u"a.b.c", u"c", u"a.b", u"a.b.c"},
      {u"/data/x.y/File", u"", u"/data/x.y/File", u"File"},
      {u"dir\\x.TAR.GZ", u"gz", u"dir\\x.TAR", u"x.TAR.GZ"},
      {u"C:\\x\\sub/y.dll", u"dll", u"C:\\x\\sub/y", u"y.dll"},  // either separator counts
      {u"x.", u"", u"x", u"x."},
      {u"dir/", u"", u"dir/", u""},
      {u"", u"", u"", u""},
      {u"x\\..", u"", u"x\\.", u""},  // folder names are never file names
      {u"..", u"", u".", u""},
      {u"/a/.", u"", u"/a/", u""},
      {u"a/...", u"", u"a/..", u"..."},
  };
  for (const auto& c : cases) {
    const std::string where = WstringToUtf8(c.path);
    EXPECT_EQ(GetFileExtension(c.path), c.extension) << where;
    EXPECT_EQ(StripExtension(c.path), c.stripped) << where;
    EXPECT_EQ(FileNameFromPath(c.path), c.name) << where;
  }
}

TEST(Paths, SplitPathKeepsTheFolderSeparator) {
  struct Case {
    std::u16string path, folder, name, extension;
  };
  // Folder, name, a dot and the extension rebuild the path, except that the extension is
  // lower-cased and the dot itself is in none of the parts.
  const Case cases[] = {
      {u"C:\\x\\a.wav", u"C:\\x\\", u"a", u"wav"},
      {u"a.b.c", u"", u"a.b", u"c"},
      {u"/data/x/File", u"/data/x/", u"File", u""},
      {u"C:\\x/sub\\y.DLL", u"C:\\x/sub\\", u"y", u"dll"},
  };
  for (const auto& c : cases) {
    std::u16string folder, name, extension;
    SplitPath(c.path, folder, name, extension);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(extension, c.extension);
  }
}

TEST(Paths, CombinePathJoinsWithOneSeparator) {
  struct Case {
    std::u16string folder, file, combined;
  };
  // An existing separator at the end of the folder is kept as it is; a missing one is added as a
  // backslash, even before an empty file name. With an empty folder, the separator at the front of
  // the file is dropped.
  const Case cases[] = {
      {u"C:\\x", u"\\y.dll", u"C:\\x\\y.dll"},
      {u"C:\\x/", u"y.dll", u"C:\\x/y.dll"},
      {u"", u"y", u"y"},
      {u"a", u"", u"a\\"},
      {u"a\\", u"/b", u"a\\b"},
      {u"", u"/b", u"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(CombinePath(c.folder, c.file), c.combined);
}

TEST(Paths, FileExistsOpensTheFile) {
  // The runner's seed is part of the folder name.
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("quillon-paths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "ok.txt") << "x";
  // The UTF-8 literal lets the path class convert the accented name to the system's own form, so
  // it does not depend on the narrow code page.
  std::ofstream(dir / std::filesystem::path(u8"\u00e9t\u00e9.txt")) << "x";
  const std::u16string base = Utf8StringToWstring(dir.string());

  EXPECT_TRUE(FileExists(base + u"/ok.txt"));
  EXPECT_TRUE(FileExists(base + u"\\ok.txt"));
  EXPECT_TRUE(FileExists(base + u"/\u00e9t\u00e9.txt"));
  EXPECT_FALSE(FileExists(base + u"/missing.txt"));
  EXPECT_FALSE(FileExists(base + u"/sub"));
  // A check that stopped at the zero byte would find "ok.txt" and wrongly answer true.
  EXPECT_FALSE(FileExists(base + u"/ok.txt" + std::u16string(1, u'\0') + u"x"));
  EXPECT_FALSE(FileExists(u""));
  // Reached even when a check above fails, because the EXPECT macros do not end the test.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quillon
