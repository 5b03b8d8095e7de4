// The patch-memory mappers of older-SDK GUI plugs over the real automator and patch manager: a
// kind per plug datatype, value and metadata both ways, the binding rules of the value field,
// and self-deletion when the automation goes.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "panel/mappers/control_mapper_sdk2_patchmem.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "patches/PatchParameter_base.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {
namespace patch_mem_mapper_test {

// Binds GUI plug variables to patch parameters through the automator and follows values and
// metadata in both directions. A write to the plug reaches the parameter's value field, and a
// write to a parameter field comes back to the plugs bound to it. The helpers here read and write
// those fields as raw bytes, so tests can check the parameter without going through a mapper. A
// mapper lives until its automation goes, and the fixture lets a test end that early.
template <class T>
T FieldOf(PatchParameter_base& parameter, std::int32_t field) {
  const FieldBytes bytes = parameter.GetField(field, 0, -1);
  T value{};
  // A missing or too short field leaves the zero value, so an expected nonzero value also proves
  // that the field held enough bytes for T.
  if (bytes && bytes->size() >= sizeof(T)) std::memcpy(&value, bytes->data(), sizeof(T));
  return value;
}

void SetText(PatchParameter_base& parameter, std::int32_t field, const std::u16string& text) {
  // The length is in bytes, two for a UTF-16 unit, and leaves out the terminator: u"wav" is passed
  // as 6.
  parameter.SetField(field, text.data(), static_cast<std::int32_t>(text.size() * 2), 0, -1);
}

class PatchMemMapperTest : public ::testing::Test {
 protected:
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  // Declared last so that it is destroyed before the manager it refers to, and optional so that a
  // test can end it early.
  std::optional<GuiPatchAutomator> automation{std::in_place, manager};
};

TEST_F(PatchMemMapperTest, OnlyTheFiveDatatypesGetAKindOfTheirVariable) {
  auto* level = manager.GetOrCreateParameter(nullptr, Describe(0, 8, u"Level", {}, u"3"));
  variable<std::int32_t, MetaData_none> plug;
  for (std::int32_t datatype : {2, 3, 5, 7, 10})
    EXPECT_EQ(CreatePatchMemMapper(datatype, plug, *automation, level->GetHandle(), 0), nullptr)
        << datatype;
  // Datatype 8 goes with a 32-bit integer variable, so the same datatype with a float variable
  // must be refused, not converted.
  variable<float, MetaData_ranged<float>> wrongType;
  EXPECT_EQ(CreatePatchMemMapper(8, wrongType, *automation, level->GetHandle(), 0), nullptr);
  EXPECT_EQ(CreatePatchMemMapper(8, plug, *automation, level->GetHandle() + 99, 0), nullptr);

  // The returned pointer is only compared with null and not kept, since the mapper deletes itself.
  ASSERT_NE(CreatePatchMemMapper(8, plug, *automation, level->GetHandle(), 0), nullptr);
  EXPECT_EQ(plug.GetValue(), 3) << "the parameter's value reaches the plug at binding";
  plug.SetValue(5, nullptr);  // the module's GUI
  EXPECT_EQ(FieldOf<std::int32_t>(*level, patch_field::kValue), 5);
  const std::int32_t seven = 7;
  level->SetField(patch_field::kValue, &seven, 4, 0, -1);
  EXPECT_EQ(plug.GetValue(), 7);
}

TEST_F(PatchMemMapperTest, FloatPlugBindsTheValueFieldAndRangesOnlyForField0) {
  auto* cutoff = manager.GetOrCreateParameter(nullptr, Describe(0, 6, u"Cutoff", {}, u"2"));
  variable<float, MetaData_ranged<float>> onValue, onOther;
  ASSERT_NE(CreatePatchMemMapper(6, onOther, *automation, cutoff->GetHandle(), 3), nullptr);
  EXPECT_EQ(onOther.GetValue(), 2.0f) << "field 3 named, the value field bound";
  // These checks must come before the second binding, because a mapper made for field 0 on the
  // same automation does bind the range fields.
  EXPECT_EQ(automation->OutputOf(cutoff->GetHandle(), patch_field::kRangeMinimum), nullptr);
  EXPECT_EQ(automation->OutputOf(cutoff->GetHandle(), patch_field::kRangeMaximum), nullptr);

  ASSERT_NE(CreatePatchMemMapper(6, onValue, *automation, cutoff->GetHandle(), 0), nullptr);
  const float top = 20.0f;
  cutoff->SetField(patch_field::kRangeMaximum, &top, 4, 0, -1);
  EXPECT_EQ(onValue.GetMetaData().Maximum(), 20.0f);
  // Keeps its maximum of 10, because this plug was bound by naming field 3 and so does not follow
  // the parameter's range.
  EXPECT_EQ(onOther.GetMetaData().Maximum(), 10.0f);
  // The value travels from this plug to the parameter and from there to the other plug; the two
  // plugs are not linked directly.
  onValue.SetValue(4.5f, nullptr);
  EXPECT_EQ(FieldOf<float>(*cutoff, patch_field::kValue), 4.5f);
  EXPECT_EQ(onOther.GetValue(), 4.5f) << "both plugs follow the one parameter";
}

TEST_F(PatchMemMapperTest, EnumListAndFileExtensionReachThePlugThroughTheSecondPin) {
  auto* wave =
      manager.GetOrCreateParameter(nullptr, Describe(0, 0, u"Wave", {}, u"1", u"Sine=0,Saw=1"));
  auto* file = manager.GetOrCreateParameter(nullptr, Describe(1, 1, u"File", {}, u"a.wav"));
  variable<std::int16_t, MetaData_enum> wavePlug;
  variable<std::u16string, MetaData_filename> filePlug;
  ASSERT_NE(CreatePatchMemMapper(0, wavePlug, *automation, wave->GetHandle(), 0), nullptr);
  ASSERT_NE(CreatePatchMemMapper(1, filePlug, *automation, file->GetHandle(), 0), nullptr);
  EXPECT_EQ(wavePlug.GetValue(), 1);
  EXPECT_EQ(filePlug.GetValue(), u"a.wav");

  SetText(*wave, patch_field::kEnumList, u"Sine=0,Saw=1,Square=2");
  EXPECT_EQ(wavePlug.GetMetaData().GetEnumList(), u"Sine=0,Saw=1,Square=2");
  SetText(*file, patch_field::kFileExtension, u"wav");
  EXPECT_EQ(filePlug.GetMetaData().GetFileExtension(), u"wav");
  wavePlug.SetValue(2, nullptr);
  // The plug holds a 16-bit value and the parameter field is read as 32 bits, so the mapper has to
  // widen it on the way.
  EXPECT_EQ(FieldOf<std::int32_t>(*wave, patch_field::kValue), 2);
}

TEST_F(PatchMemMapperTest, MappersDeleteThemselvesWhenTheAutomationGoes) {
  auto* gate = manager.GetOrCreateParameter(nullptr, Describe(0, 4, u"Gate", {}, u"1"));
  variable<bool, MetaData_none> plug;
  ASSERT_NE(CreatePatchMemMapper(4, plug, *automation, gate->GetHandle(), 0), nullptr);
  EXPECT_TRUE(plug.GetValue());
  EXPECT_EQ(plug.ObserverCount(), 1u);
  // Here the automation goes while the plug is still alive. In the other tests the plugs are
  // locals and go before the fixture's automation, so a mapper has to cope with either order.
  automation.reset();
  EXPECT_EQ(plug.ObserverCount(), 0u) << "the add-in left with its mapper";
  plug.SetValue(false, nullptr);
  // The plug's new value stays in the plug: with the mapper gone, the parameter keeps the 1 it was
  // created with.
  EXPECT_EQ(FieldOf<std::uint8_t>(*gate, patch_field::kValue), 1);
}

}  // namespace patch_mem_mapper_test
}  // namespace
}  // namespace quillon::test
