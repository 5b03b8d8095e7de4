/*
 * Checks the tables that map names to codes and back for data types, automation types and
 * parameter fields. The three lookups by name share one signature, so a single table of cases
 * drives them through a function pointer.
 */
#include "engine/text/NameTables.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using FromName = bool (*)(std::string_view, std::int32_t&);

TEST(NameTables, LookupByNameSetsTheDefaultFirst) {
  struct Case {
    FromName lookup;
    std::string_view name;
    bool found;
    std::int32_t code;
  };
  // Names match by exact case, so "Float" is not found. The empty name counts as found and gives
  // the default, which is also what an unknown name leaves behind.
  const Case cases[] = {
      {DatatypeFromName, "", true, 6},
      {DatatypeFromName, "Float", false, 6},
      {DatatypeFromName, "float", true, 6},
      {DatatypeFromName, "int", true, 8},
      {DatatypeFromName, "blob", true, 10},
      {DatatypeFromName, "enum", true, 0},
      {DatatypeFromName, "double", true, 3},
      {AutomationTypeFromName, "", true, -1},
      {AutomationTypeFromName, "Voice/Gate", true, 20},
      {AutomationTypeFromName, "Bender", true, 6},
      {AutomationTypeFromName, "cc", false, -1},
      {ParameterFieldFromName, "", true, 0},
      {ParameterFieldFromName, "Automation Sysex", true, 12},
      {ParameterFieldFromName, "Normalized", true, 15},
      {ParameterFieldFromName, "Bogus", false, 0},
  };
  for (const auto& c : cases) {
    // 99 is no expected code, so a lookup that fails without writing its default is noticed.
    std::int32_t code = 99;
    EXPECT_EQ(c.lookup(c.name, code), c.found) << c.name;
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST(NameTables, NameOfACodeIsTheFirstMatchingRow) {
  // The two directions are not inverses: code 5 is named "float", but "float" looks up as 6.
  EXPECT_EQ(DatatypeToName(5), "float");
  EXPECT_EQ(DatatypeToName(1), "string");
  // A code without a name gives an empty text.
  EXPECT_EQ(DatatypeToName(7), "");
  EXPECT_EQ(AutomationTypeToName(24), "Voice/Trigger");
  EXPECT_EQ(AutomationTypeToName(-1), "");
  EXPECT_EQ(ParameterFieldToName(2), "");
  EXPECT_EQ(ParameterFieldToName(9), "IgnoreProgramChange");
}

}  // namespace
}  // namespace quillon
