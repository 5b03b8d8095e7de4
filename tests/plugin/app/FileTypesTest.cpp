// The file-type table and file-name resolution.
#include <gtest/gtest.h>

#include "plugin/app/FileTypes.h"

namespace quillon::test {
namespace {

// Unknown extensions grow the table, so the size checks before and after each lookup are part of
// the test: 11 entries at the start, 12 after xyz, still 12 after XYZ.
TEST(FileTypesTest, ExtensionsMatchIgnoringCaseAndUnknownOnesAreAppendedOnce) {
  FileTypes types(u"/p/Synth/");
  ASSERT_EQ(types.Entries().size(), 11u);
  // Addresses are compared, so an equal copy of the entry would not pass.
  EXPECT_EQ(&types.ForExtension(u"WAV"), &types.Entries()[1]);
  EXPECT_EQ(types.ForExtension(u"Fxp").description, u"VST Inst");
  EXPECT_EQ(types.ForExtension(u"*").description, u"default");
  const FileType& xyz = types.ForExtension(u"xyz");
  EXPECT_EQ(xyz.description, u"xyz Files");
  EXPECT_EQ(xyz.folder, u"/p/Synth/");
  EXPECT_EQ(types.Entries().size(), 12u);
  EXPECT_EQ(&types.ForExtension(u"XYZ"), &types.Entries()[11]);
  EXPECT_EQ(types.Entries().size(), 12u);
}

TEST(FileTypesTest, ResolveJoinsRelativeNamesToTheDataFolder) {
  const FileTypes types(u"/p/Synth/");
  struct Case {
    std::u16string name, type, expected;
  };
  // The dot in dir.x belongs to a folder, so the sf2 type is still appended, while bass.wav keeps
  // its own extension against mid. A leading backslash counts as relative; a leading slash or a
  // drive letter leaves the name unchanged.
  const Case cases[] = {
      {u"kick", u"", u"kick"},  // no extension and no type: unchanged
      {u"kick", u"wav", u"/p/Synth/kick.wav"},
      {u"bass.wav", u"", u"/p/Synth/bass.wav"},
      {u"bass.wav", u"mid", u"/p/Synth/bass.wav"},
      {u"samples\\bass", u"wav", u"/p/Synth/samples/bass.wav"},
      {u"\\samples\\bass.wav", u"", u"/p/Synth/samples/bass.wav"},
      {u"dir.x\\file", u"sf2", u"/p/Synth/dir.x/file.sf2"},
      {u"D:\\x.wav", u"", u"D:\\x.wav"},
      {u"/abs/x.wav", u"", u"/abs/x.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(types.Resolve(c.name, c.type), c.expected);
}

}  // namespace
}  // namespace quillon::test
