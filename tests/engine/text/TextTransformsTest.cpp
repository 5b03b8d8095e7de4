/*
 * Checks text helpers for trimming, case mapping, replacement and the building of identifiers.
 * Many of them change the string in place, so the tests first copy the input and then compare the
 * copy; the case functions and RemoveSpaces return a new string.
 */
#include "engine/text/TextTransforms.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

TEST(TextTransforms, TrimRemovesCLocaleWhiteSpaceOnly) {
  struct Case {
    std::u16string in, out;
  };
  // The no-break space (U+00A0) is not white space here and survives at both ends.
  const Case cases[] = {
      {u"  a b \t\r\n", u"a b"},
      {u"", u""},
      {u" \v\f", u""},
      {u"\u00a0x\u00a0", u"\u00a0x\u00a0"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.in;
    Trim(text);
    EXPECT_EQ(text, c.out);
  }
  std::u16string left = u" a ", right = u" a ";
  TrimLeft(left);
  TrimRight(right);
  EXPECT_EQ(left, u"a ");
  EXPECT_EQ(right, u" a");
}

TEST(TextTransforms, CaseMappingCoversEuropeanScriptsAndLeavesOthers) {
  // Upper and lower forms, position by position; the last characters have no case pair here.
  const std::u16string upper =
      u"ABZ\u00c0\u00d6\u00d8\u00de\u0178\u0100\u0139\u014a\u0179\u0391\u03a9\u0401\u042f"
      u"1\u00d7\u00df\u4e00";
  const std::u16string lower =
      u"abz\u00e0\u00f6\u00f8\u00fe\u00ff\u0101\u013a\u014b\u017a\u03b1\u03c9\u0451\u044f"
      u"1\u00d7\u00df\u4e00";
  // Mapping is one character to one, so length and positions stay. The pair U+0178 and U+00FF lies
  // in different blocks, so a fixed offset would not serve it.
  EXPECT_EQ(ToLower(upper), lower);
  EXPECT_EQ(ToUpper(lower), upper);
  // The remaining letters of a word are lowered too, and repeated blanks are kept.
  EXPECT_EQ(TitleCase(u"hELLO wORLD  x"), u"Hello World  X");
}

TEST(TextTransforms, ReplaceAllContinuesAfterTheReplacement) {
  struct Case {
    std::u16string text, search, replacement, out;
  };
  // In the first row the inserted "aa" contains the search text; searching it again would not end.
  // An empty search text changes nothing.
  const Case cases[] = {
      {u"aaa", u"a", u"aa", u"aaaaaa"},
      {u"abcabc", u"bc", u"", u"aa"},
      {u"abc", u"", u"x", u"abc"},
      {u"x", u"xyz", u"q", u"x"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.text;
    ReplaceAll(text, c.search, c.replacement);
    EXPECT_EQ(text, c.out);
  }
}

TEST(TextTransforms, IdentifiersAndSpaces) {
  std::u16string id = u"  My-Module (v2.0)! @home ";
  MakeIdentifier(id);
  // Outer blanks are trimmed first, inner blanks and the hyphen become underscores, and the other
  // marks vanish, so "(v2.0)!" shrinks to "v20".
  EXPECT_EQ(id, u"My_Module_v20_home");
  std::u16string all = u"@!#$%&()*+,./:;<=>?[\\]^{|}~";
  MakeIdentifier(all);
  EXPECT_EQ(all, u"");

  std::u16string quoted = u"a\"b\\c";
  RemoveQuotesAndBackslashes(quoted);
  EXPECT_EQ(quoted, u"abc");
  std::u16string spaced = u"a b  c";
  SpacesToUnderscores(spaced);
  // Blanks are replaced one by one, so two in a row give two underscores.
  EXPECT_EQ(spaced, u"a_b__c");
  EXPECT_EQ(RemoveSpaces(u" a b  c "), u"abc");
  EXPECT_STREQ(NullToEmpty(nullptr), "");
}

}  // namespace
}  // namespace quillon
