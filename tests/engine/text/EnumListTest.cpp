/*
 * Checks the parsing of enum texts, which come in two forms: a comma-separated list with optional
 * "=value" parts, and "range low,high". An iterator walks the entries, and free functions build on
 * the same texts to find values, give labels and convert to and from a 0..1 position. Many cases
 * concern odd input such as empty text, trailing commas, reversed ranges and NaN, where the result
 * is a defined value and not an error.
 */
#include "engine/text/EnumList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace quillon {
namespace {

using Entries = std::vector<std::pair<std::u16string, int>>;

// Walks the list the way callers are meant to: First() to position, then IsDone() before each use
// of label() or value().
Entries entriesOf(std::u16string_view text) {
  Entries out;
  it_enum_list it(text);
  for (it.First(); !it.IsDone(); it.Next()) out.emplace_back(it.label(), it.value());
  return out;
}

TEST(EnumList, IteratesLabelsAndValuesOfBothForms) {
  struct Case {
    std::u16string text;
    Entries entries;
  };
  // An entry without "=" takes the previous value plus one, starting from 0: in "a, b = 5 ,c" the
  // values are 0, 5 and 6. Spaces around labels and values are dropped, those inside a label are
  // kept.
  const Case cases[] = {
      {u"All=-1,1,2", {{u"All", -1}, {u"1", 0}, {u"2", 1}}},
      {u"a, b = 5 ,c", {{u"a", 0}, {u"b", 5}, {u"c", 6}}},
      {u"Overriden =-1,Soft Steal, Hard Steal, Overlap",
       {{u"Overriden", -1}, {u"Soft Steal", 0}, {u"Hard Steal", 1}, {u"Overlap", 2}}},
      {u"Copy Patch=1,Load Inst,Save Inst",
       {{u"Copy Patch", 1}, {u"Load Inst", 2}, {u"Save Inst", 3}}},
      {u"Off=0,2x=2,16x=16", {{u"Off", 0}, {u"2x", 2}, {u"16x", 16}}},
      {u"On=1,Off=0", {{u"On", 1}, {u"Off", 0}}},
      {u"x=abc,y", {{u"x", 0}, {u"y", 1}}},  // a value that is no number reads 0
      {u"a=1=2,b", {{u"a", 1}, {u"b", 2}}},  // the first '=' splits
      {u"a,,b", {{u"a", 0}, {u"", 1}, {u"b", 2}}},
      {u"a,b,", {{u"a", 0}, {u"b", 1}}},  // a trailing comma adds nothing
      {u"", {}},
      {u"big=2147483647,wraps", {{u"big", 2147483647}, {u"wraps", -2147483647 - 1}}},
      {u"range 0,3", {{u"0", 0}, {u"1", 1}, {u"2", 2}, {u"3", 3}}},
      {u"range -2,-1", {{u"-2", -2}, {u"-1", -1}}},
      {u"range 5,2", {}},
      {u"range", {{u"0", 0}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(entriesOf(c.text), c.entries) << std::string(c.text.begin(), c.text.end());
}

TEST(EnumList, SizeCountsCommasOrTheRangeSpan) {
  struct Case {
    std::u16string text;
    int size;
  };
  // Size() doesn't walk the entries, so it can differ from what iteration yields: "a,b," counts 3
  // but yields 2, and empty text counts 1 but yields none. A range counts |high - low| + 1, so
  // "range 5,2" gives 4 though it has no entries; the full int32 span is limited to 2147483647.
  const Case cases[] = {
      {u"range 0,12", 13}, {u"range 5,2", 4},
      {u"a", 1},           {u"", 1},
      {u"a,b,c", 3},       {u",a", 1},
      {u"a,b,", 3},        {u"range -2147483648,2147483647", 2147483647},
  };
  for (const auto& c : cases) EXPECT_EQ(it_enum_list(c.text).Size(), c.size);
}

TEST(EnumList, FirstLastValueAndValueText) {
  EXPECT_EQ(EnumListFirstValue(u"range 0,12"), 0);
  EXPECT_EQ(EnumListLastValue(u"range 0,12"), 12);
  EXPECT_EQ(EnumValueToText(u"range 0,12", 7), u"7");
  EXPECT_EQ(EnumValueToText(u"range 0,12", 99), u"99");  // bounds are not checked
  EXPECT_EQ(EnumListFirstValue(u""), 0);
  EXPECT_EQ(EnumListLastValue(u""), 0);
  EXPECT_EQ(EnumListFirstValue(u"All=-1,1,2"), -1);
  EXPECT_EQ(EnumListLastValue(u"All=-1,1,2"), 1);
  EXPECT_EQ(EnumValueToText(u"All=-1,1,2", 0), u"1");
  // In a list, a value without an entry gives empty text, unlike a range, where the number itself
  // is the text.
  EXPECT_EQ(EnumValueToText(u"All=-1,1,2", 5), u"");
  EXPECT_EQ(EnumValueToText(u"On=1,Off=0,Also=1", 1), u"On");  // the first entry with the value
}

TEST(EnumList, FindValueAndIndex) {
  it_enum_list list(u"Off,Low,High,Last");
  ASSERT_TRUE(list.FindValue(2));
  EXPECT_EQ(list.index(), 2);
  EXPECT_EQ(list.label(), u"High");
  // A failed search leaves the iterator at its end, not on the entry found before.
  EXPECT_FALSE(list.FindValue(4));
  EXPECT_TRUE(list.IsDone());
  ASSERT_TRUE(list.FindIndex(3));
  EXPECT_EQ(list.value(), 3);
  EXPECT_FALSE(list.FindIndex(-1));

  // A range is searched without walking it; its last visited index is 2^31 - 2.
  it_enum_list wide(u"range 0,2147483647");
  ASSERT_TRUE(wide.FindValue(2147483646));
  EXPECT_EQ(wide.index(), 2147483646);
  EXPECT_EQ(wide.label(), u"2147483646");
  EXPECT_FALSE(it_enum_list(u"range 0,12").FindValue(13));
  EXPECT_TRUE(IsValueInEnumList(u"range 0,12", 12));
}

TEST(EnumList, ValueAndNormalizedConvertBothWays) {
  // Index divided by the last index: "High" has index 2 of 0..3, so 2/3. A value that isn't in the
  // list gives 0.
  EXPECT_FLOAT_EQ(EnumValueToNormalized(u"Off,Low,High,Last", 2), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(EnumValueToNormalized(u"Off,Low,High,Last", 9), 0.0f);
  // A single entry has a last index of 0, so there is nothing to divide by, and the result is 0.
  EXPECT_FLOAT_EQ(EnumValueToNormalized(u"Only=4", 4), 0.0f);
  // Ranges use the same rule: (13 - 10) / (14 - 10) = 0.75.
  EXPECT_FLOAT_EQ(EnumValueToNormalized(u"range 10,14", 13), 0.75f);

  struct Case {
    std::u16string text;
    float x;
    int value;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The index is x times Size(), truncated and limited to 0..Size() - 1. For "a=7,b=8," the
  // trailing comma makes Size() 3, so 0.9 x 3 = 2.7 selects index 2, which iteration never
  // reaches.
  const Case cases[] = {
      {u"Off=0,2x=2,3x=3,4x=4", 0.5f, 3},   // 4 x 0.5 = index 2
      {u"Off=0,2x=2,3x=3,4x=4", 0.49f, 2},  // 1.96 truncates to index 1
      {u"Off=0,2x=2,3x=3,4x=4", 1.0f, 4},   // index 4 limited to 3
      {u"Off=0,2x=2,3x=3,4x=4", -0.5f, 0},  // below 0: the first entry
      {u"All=-1,1,2", nan, -1},             // NaN counts as the lowest int32: the first entry
      {u"range 10,13", 0.5f, 12},
      {u"", 0.7f, 0},          // an empty list has no entries: 0
      {u"a=7,b=8,", 0.9f, 0},  // index 2 does not exist: 0
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizedToEnumValue(c.text, c.x), c.value) << c.x;
}

TEST(EnumList, ValueOrFallbackUsesTheFirstEntry) {
  EXPECT_EQ(EnumListValueOrFallback(u"On=1,Off=0", 0), 0);
  // 5 is not among the values, so the first entry's value, 1, is returned even though it isn't the
  // lowest.
  EXPECT_EQ(EnumListValueOrFallback(u"On=1,Off=0", 5), 1);
  EXPECT_EQ(EnumListValueOrFallback(u"", 5), 0);
}

}  // namespace
}  // namespace quillon
