#include "engine/text/CodePages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quillon {
namespace {

TEST(CodePages, Utf8AndAnsiAreUtf8AndNeverFail) {
  EXPECT_EQ(Utf8ToWstring(nullptr), u"");
  EXPECT_EQ(AnsiToWstring(nullptr), u"");
  EXPECT_EQ(Utf8ToWstring("a\xC3\xA9"), u"a\u00e9");
  EXPECT_EQ(AnsiStringToWstring("\xE2\x82\xAC"), u"\u20ac");
  // Invalid bytes become U+FFFD each; characters above U+FFFF become surrogate pairs.
  EXPECT_EQ(Utf8StringToWstring("a\xFF"
                                "b\xC3"),
            u"a\ufffdb\ufffd");
  EXPECT_EQ(Utf8ToWstring("\xF0\x9F\x8E\xB9"), u"\U0001F3B9");
  EXPECT_EQ(WstringToUtf8(u"\U0001F3B9"), "\xF0\x9F\x8E\xB9");
  EXPECT_EQ(WstringToAnsi(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(CodePages, Cp1252MapsItsHighRow) {
  EXPECT_EQ(Cp1252ToWstring("\x80\xE9"), u"\u20ac\u00e9");
  EXPECT_EQ(Cp1252ToWstring(nullptr), u"");
}

// Buffer forms: at most size - 1 units, a terminator, no character cut in half, nothing written
// for size 0.
TEST(CodePages, BufferFormsCutAtWholeCharacters) {
  struct Case {
    int size;
    const char* ansi;
    const char* cp1252;
  };
  // u"a\u00e9\u20ac" is 61 C3A9 E282AC in UTF-8 and 61 E9 80 in Windows-1252.
  const Case cases[] = {
      {7, "a\xC3\xA9\xE2\x82\xAC", "a\xE9\x80"},
      {6, "a\xC3\xA9", "a\xE9\x80"},
      {3, "a", "a\xE9"},
      {2, "a", "a"},
      {1, "", ""},
  };
  for (const auto& c : cases) {
    char buffer[8];
    std::memset(buffer, 'X', sizeof buffer);
    WstringToAnsiBuffer(u"a\u00e9\u20ac", buffer, c.size);
    EXPECT_STREQ(buffer, c.ansi) << c.size;
    std::memset(buffer, 'X', sizeof buffer);
    WstringToCp1252Buffer(u"a\u00e9\u20ac", buffer, c.size);
    EXPECT_STREQ(buffer, c.cp1252) << c.size;
  }
  char untouched = 'X';
  WstringToAnsiBuffer(u"abc", &untouched, 0);
  WstringToAnsiBuffer(u"abc", nullptr, 4);
  EXPECT_EQ(untouched, 'X');

  char16_t wide[5];
  CopyWstringToBuffer(u"ab\U0001F3B9", wide, 4);  // the pair does not fit whole
  EXPECT_EQ(std::u16string(wide), u"ab");
  CopyWstringToBuffer(u"ab\U0001F3B9", wide, 5);
  EXPECT_EQ(std::u16string(wide), u"ab\U0001F3B9");
  CopyWstringToBuffer(u"", wide, 5);
  EXPECT_EQ(std::u16string(wide), u"");
}

}  // namespace
}  // namespace quillon
