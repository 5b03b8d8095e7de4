/*
 * Checks the file wrapper and the name helpers against real files in a temporary folder. Files are
 * written, closed and read back, and opens that must fail are tried on a missing name, a folder
 * and a FIFO. The name tests cover the lookup that ignores ASCII case and the cutting of names
 * from project data to their last component.
 */
#include "platform/files/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace quillon::platform {
namespace {

TEST(Files, WrittenBytesReadBackAndAFailedOpenKeepsThePath) {
  test::TempFolder folder;
  File out;
  ASSERT_TRUE(out.Open(folder / "a.bin", FileMode::createWrite));
  EXPECT_TRUE(out.Write("hello world", 11));
  out.Close();
  File in;
  ASSERT_TRUE(in.Open(folder / "a.bin", FileMode::read));
  EXPECT_EQ(in.Size(), 11);
  ASSERT_TRUE(in.Seek(6));
  char buffer[16] = {};
  // Eleven bytes less the six skipped leave five, and the zeroed buffer ends the string after
  // them.
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 5);  // short at the end
  EXPECT_EQ(std::string(buffer), "world");
  File moved = std::move(in);
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_FALSE(in.IsOpen());

  File none;
  EXPECT_FALSE(none.Open(folder / "missing", FileMode::read));
  // The path of a failed open stays readable, so a caller can still name the file in its message.
  EXPECT_EQ(none.Path(), folder / "missing");
  EXPECT_EQ(none.Read(buffer, 4), 0);
  EXPECT_FALSE(none.Write("x", 1));
  EXPECT_FALSE(none.Open(folder.Path(), FileMode::read)) << "a folder is not a file";
  // Opening a FIFO would wait for its other end: it is not a file either, for either mode.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(none.Open(folder / "fifo", FileMode::read));
  EXPECT_FALSE(none.Open(folder / "fifo", FileMode::createWrite));
  EXPECT_FALSE(FileExists(folder.Path()));
  EXPECT_TRUE(FileExists(folder / "a.bin"));
}

TEST(Files, AMissingNameIsFoundOnceUnderItsOtherAsciiCase) {
  test::TempFolder folder;
  for (const char* name : {"Drum.WAV", "kick.wav"}) {
    File f;
    ASSERT_TRUE(f.Open(folder / name, FileMode::createWrite));
  }
  EXPECT_EQ(FindIgnoringCase(folder / "drum.wav"), folder / "Drum.WAV");
  EXPECT_EQ(FindIgnoringCase(folder / "kick.wav"), folder / "kick.wav") << "exact name first";
  EXPECT_EQ(FindIgnoringCase(folder / "KICK.WAV"), folder / "kick.wav");
  EXPECT_EQ(FindIgnoringCase(folder / "snare.wav"), std::nullopt);
  EXPECT_EQ(FindIgnoringCase(folder / "nowhere" / "kick.wav"), std::nullopt);
  // Only ASCII letters fold: a non-ASCII letter must match exactly.
  {
    File f;
    ASSERT_TRUE(f.Open(folder / "\xC3\x89t\xC3\xA9.txt", FileMode::createWrite));  // "Été.txt"
  }
  // The first letter is C3 89 on disk and C3 A9 here; bytes outside ASCII are compared as they
  // are, so only the "T" and "TXT" could fold.
  EXPECT_EQ(FindIgnoringCase(folder / "\xC3\xA9T\xC3\xA9.TXT"), std::nullopt);
  EXPECT_EQ(FindIgnoringCase(folder / "\xC3\x89T\xC3\xA9.TXT"), folder / "\xC3\x89t\xC3\xA9.txt");
}

TEST(Files, NamesFromProjectDataKeepOnlyTheirLastComponent) {
  struct Case {
    std::u16string name, expected;
  };
  for (const Case& c :
       {Case{u"C:\\Samples\\kick.wav", u"kick.wav"}, Case{u"../../etc/passwd", u"passwd"},
        Case{u"/abs/skin.png", u"skin.png"}, Case{u"plain.txt", u"plain.txt"},
        Case{u"dir\\..", u""}, Case{u"a/.", u""}, Case{u"folder/", u""}, Case{u"", u""}}) {
    // A last component of "." or ".." gives an empty name, so a project's name cannot lead to a
    // parent folder; a caller has to handle the empty result.
    EXPECT_EQ(LastPathComponent(c.name), c.expected);
  }
  EXPECT_EQ(NativePath(u"sub\\dir/f.wav"), std::filesystem::path("sub/dir/f.wav"));
}

}  // namespace
}  // namespace quillon::platform
