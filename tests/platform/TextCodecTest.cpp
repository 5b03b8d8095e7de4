/*
 * Checks the conversions between UTF-16 and both UTF-8 and code page 1252. Good text has to
 * survive the round trip, while input that cannot be converted turns into a replacement character,
 * or `?` in the code page, instead of stopping the conversion.
 */
#include "platform/text/TextCodec.h"

#include <gtest/gtest.h>

namespace quillon::platform {
namespace {

TEST(TextCodec, Utf8RoundTripsEveryPlane) {
  const std::u16string wide = u"A\u00e9\u20ac\U0001F3B9z";
  const std::string narrow = Utf16ToUtf8(wide);
  EXPECT_EQ(narrow, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9z");
  EXPECT_EQ(Utf8ToUtf16(narrow), wide);
}

TEST(TextCodec, MalformedUtf8BecomesOneReplacementPerBadByte) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},                              // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(TextCodec, LoneSurrogateEncodesAsReplacement) {
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextCodec, Utf8IntoABufferKeepsWholeCharactersAndTellsTheFullLength) {
  const std::u16string wide = u"A\u00e9\U0001F3B9z";  // 1 + 2 + 4 + 1 bytes
  struct Case {
    std::size_t capacity;
    std::string written;
  };
  const Case cases[] = {{8, "A\xC3\xA9\xF0\x9F\x8E\xB9z"},
                        {7, "A\xC3\xA9\xF0\x9F\x8E\xB9"},
                        {6, "A\xC3\xA9"},
                        {2, "A"},
                        {0, ""}};
  for (const Case& c : cases) {
    std::string out(8, '#');
    EXPECT_EQ(Utf16ToUtf8(wide, out.data(), c.capacity), 8u) << c.capacity;
    EXPECT_EQ(out, c.written + std::string(8 - c.written.size(), '#')) << c.capacity;
  }
}

TEST(TextCodec, Cp1252MapsTheHighRowBothWays) {
  EXPECT_EQ(Cp1252ToUtf16("\x80\x99\xE9"), u"\u20ac\u2122\u00e9");
  bool fit = false;
  EXPECT_EQ(Utf16ToCp1252(u"\u20ac\u00e9", &fit), "\x80\xE9");
  EXPECT_TRUE(fit);
  // The flag is still true from the call above, so this call has to clear it itself.
  EXPECT_EQ(Utf16ToCp1252(u"a\u4e00", &fit), "a?");
  EXPECT_FALSE(fit);
}

}  // namespace
}  // namespace quillon::platform
