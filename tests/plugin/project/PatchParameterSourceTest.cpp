// A patch parameter as the host sees it: name, value text, normalised value both ways, and the
// host index stored without a change notice.
#include <gtest/gtest.h>

#include "patches/PatchParameter.h"
#include "plugin/project/PatchParameterSource.h"
#include "tests/patches/PatchTestSupport.h"

namespace quillon::test {
namespace {

TEST(PatchParameterSourceTest, ReadsAndWritesThePatchParameter) {
  FakePatchOwner owner;
  CPatchManager manager{&owner};
  // A ranged float of 0..10 (the default range) holding 2.5.
  auto* parameter = dynamic_cast<PatchParameterFloat*>(manager.GetOrCreateParameter(
      nullptr, Describe(1, 6, u"Cutoff", ParameterFlag::persistent, u"2.5")));
  ASSERT_NE(parameter, nullptr);
  PatchParameterSource source(*parameter);
  EXPECT_EQ(source.GetName(), u"Cutoff");
  EXPECT_TRUE(source.IsPersistent());
  EXPECT_FALSE(source.IsPrivate());
  EXPECT_FLOAT_EQ(source.GetNormalized(), 0.25f);
  EXPECT_EQ(source.Handle(), static_cast<UniqueSnowflake&>(*parameter).GetHandle());

  owner.changedFields.clear();
  source.SetHostIndex(4);
  EXPECT_EQ(parameter->HostParameterIndex(), 4);
  EXPECT_TRUE(owner.changedFields.empty()) << "the host index is stored without a notice";

  source.SetNormalized(0.75f);
  EXPECT_FLOAT_EQ(source.GetNormalized(), 0.75f);
  EXPECT_EQ(source.ValueText(), parameter->ValueText());
  EXPECT_FALSE(owner.changedFields.empty()) << "a host change is a document change";
}

}  // namespace
}  // namespace quillon::test
