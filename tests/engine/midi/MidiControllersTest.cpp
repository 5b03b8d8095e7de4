/*
 * Checks the controller enum list and the table of 128 names built from it, indexed by controller
 * number.
 */
#include "engine/midi/MidiControllers.h"

#include <gtest/gtest.h>

#include "engine/text/EnumList.h"

namespace quillon {
namespace {

TEST(MidiControllers, EnumListHasNoneThenEveryControllerInOrder) {
  it_enum_list it(MidiCcEnumList);
  EXPECT_EQ(it.Size(), 129);
  // The list opens with its "none" entry at -1, so 129 steps leave the counter at 128.
  std::int32_t expected = -1;
  for (it.First(); !it.IsDone(); it.Next()) EXPECT_EQ(it.value(), expected++) << expected;
  EXPECT_EQ(expected, 128);
}

TEST(MidiControllers, NamesComeFromTheEnumList) {
  const auto& names = ControllerNames();
  ASSERT_EQ(names.size(), 128u);
  EXPECT_EQ(names[0], u"0 - Bank Select");
  EXPECT_EQ(names[3], u"3");
  EXPECT_EQ(names[99], u"98/99 - NRPN HI");
  EXPECT_EQ(names[101], u"100/101 - RPN HI");
  EXPECT_EQ(names[127], u"127 - Polyphonic");
  // "CC" starts the fallback names, so this shows that the built-in list names all 128
  // controllers.
  for (const auto& name : names) EXPECT_NE(name.substr(0, 2), u"CC");
}

TEST(MidiControllers, UnnamedNumbersGetAFallbackAndValuesOutsideAreIgnored) {
  std::vector<std::u16string> table;
  // 300 and -3 have no slot in 0..127; they must neither grow the table nor write outside it.
  BuildControllerNameTable(table, u"a=0,b=5,big=300,neg=-3");
  ASSERT_EQ(table.size(), 128u);
  EXPECT_EQ(table[0], u"a");
  EXPECT_EQ(table[5], u"b");
  EXPECT_EQ(table[1], u"CC  1");
  EXPECT_EQ(table[42], u"CC 42");
  EXPECT_EQ(table[127], u"CC127");

  table[0] = u"kept";
  BuildControllerNameTable(table);  // already 128 entries: untouched
  EXPECT_EQ(table[0], u"kept");
}

}  // namespace
}  // namespace quillon
