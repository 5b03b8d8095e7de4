// The module record's one version-gated field, written by hand around both edges of its gate:
// files of versions 119000 to 120240 carry one more int32 after the rectangle.
#include <gtest/gtest.h>

#include "document/modules/CUG.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/document/DocumentFakes.h"
#include "tools/projectwriter/ArchiveWriter.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

TEST(CugRecord, TheExtraInt32StandsOnlyBetween119000And120240) {
  const std::pair<std::int32_t, bool> gates[] = {
      {118999, false}, {119000, true}, {120240, true}, {120241, false}};
  TestModuleRegistry registry;  // lets the record's null module type be read
  for (auto [version, extra] : gates) {
    ArchiveModel model;
    auto& record =
        model.Make("CUG").Null().Int32(42).Int32(0).Wstring(u"Osc").Int16(1).Rect(1, 2, 3, 4);
    if (extra) record.Int32(-1);
    ArchiveWriter writer;
    writer.WriteObject(&record);
    writer.Archive() << std::int32_t{0x5E71};  // what follows the record
    const std::vector<std::uint8_t> bytes = writer.TakeBytes();
    LoadingFileVersionScope scope(version);
    platform::CArchive ar(bytes);
    auto* module = ar.ReadObjectAs<CUG>();
    ASSERT_NE(module, nullptr) << version;
    std::int32_t sentinel = 0;
    ar >> sentinel;
    EXPECT_EQ(sentinel, 0x5E71) << version;
    EXPECT_EQ(module->GetTitle(), u"Osc");
    EXPECT_TRUE(module->IsDisabledByte());
    EXPECT_EQ(module->GetRect(kStructureView), (platform::RECT{1, 2, 3, 4}));
    EXPECT_EQ(module->GetHandle(), 42);
  }
}

}  // namespace
}  // namespace quillon::test
