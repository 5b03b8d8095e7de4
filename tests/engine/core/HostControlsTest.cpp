/*
 * Checks the host control table in both directions, from name to id and from id back to name,
 * datatype, automation code and container-setting flag.
 */
#include <gtest/gtest.h>

#include "engine/module/HostControls.h"

namespace quillon {
namespace {

TEST(HostControls, LookUpIsExactAndWholeText) {
  const std::pair<std::u16string, std::int32_t> table[] = {
      {u"Bender", 15},       {u"bender", -1},
      {u"Bender ", -1},      {u"", -1},
      {u"XXXXXXXXXX", 13},   {u"Channel Pressure", 17},
      {u"PatchCommands", 0}, {u"Oversampling/Filter", 24},
      {u"Voice/Gate", 6},
  };
  for (const auto& [name, id] : table) EXPECT_EQ(LookupHostControl(name), id);
  // Round trip over the whole table: two ids sharing one name would fail here, since the lookup
  // can return just one of them.
  for (std::int32_t id = 0; id < kHostControlCount; ++id)
    EXPECT_EQ(LookupHostControl(HostControlName(id)), id) << id;
}

TEST(HostControls, IdsOutsideTheTableGiveEmptyAnswers) {
  for (std::int32_t id : {25, 26, -1, -100}) {
    EXPECT_EQ(HostControlName(id), u"");
    EXPECT_EQ(HostControlDatatype(id), -1);
    EXPECT_EQ(HostControlAutomation(id), -1);
  }
}

TEST(HostControls, DatatypesAutomationCodesAndContainerSettings) {
  EXPECT_EQ(HostControlDatatype(23), 0);
  EXPECT_EQ(HostControlDatatype(20), 4);
  EXPECT_EQ(HostControlDatatype(2), 1);
  EXPECT_EQ(HostControlAutomation(16), (2 << 24) | 64);
  EXPECT_EQ(HostControlAutomation(11), 27 << 24);
  // Id 0 is in the table (PatchCommands), so -1 here means it has no automation code, not that the
  // id is unknown.
  EXPECT_EQ(HostControlAutomation(0), -1);
  for (std::int32_t id : {13, 15, 20, 0, -1, 25})
    EXPECT_FALSE(IsContainerSettingHostControl(id)) << id;
  for (std::int32_t id : {14, 21, 22, 23, 24}) EXPECT_TRUE(IsContainerSettingHostControl(id)) << id;
}

}  // namespace
}  // namespace quillon
