/*
 * Checks what a map from integer ids to factories returns on registering and creating, first with
 * maps local to a test and then with the process-wide one, which a namespace-scope initializer
 * fills before the tests run.
 */
#include <gtest/gtest.h>

#include "engine/patch/PersistanceRegister.h"

namespace quillon {
namespace {

class EditorSideThing : public PersistentObject {};
class DspSideThing : public PersistentObject {};

constexpr std::int32_t kSelfRegisteredId = 90001;
// The result is kept so that a test can check that the registration made during static
// initialization succeeded.
const bool kSelfRegistered = RegisterPersistentClass<EditorSideThing>(kSelfRegisteredId);

TEST(PersistanceRegister, DuplicateIdKeepsTheFirstFactory) {
  PersistanceRegisterMap map;
  EXPECT_TRUE(map.Register(7, std::make_unique<PersistanceRegister<EditorSideThing>>()));
  EXPECT_FALSE(map.Register(7, std::make_unique<PersistanceRegister<DspSideThing>>()));
  // A null factory is refused, so id 8 stays unknown and creating it below gives null.
  EXPECT_FALSE(map.Register(8, nullptr));
  EXPECT_NE(dynamic_cast<EditorSideThing*>(map.Create(7).get()), nullptr);
  EXPECT_EQ(map.Create(8), nullptr);
  EXPECT_EQ(map.Create(-1), nullptr);
}

TEST(PersistanceRegister, CreateAsGivesNothingForAClassOfAnotherKind) {
  PersistanceRegisterMap map;
  map.Register(22, std::make_unique<PersistanceRegister<DspSideThing>>());
  EXPECT_NE(map.CreateAs<DspSideThing>(22), nullptr);
  EXPECT_EQ(map.CreateAs<EditorSideThing>(22), nullptr);
  EXPECT_EQ(map.CreateAs<DspSideThing>(23), nullptr);
}

TEST(PersistanceRegister, StaticSelfRegistrationFillsTheProcessWideMap) {
  EXPECT_TRUE(kSelfRegistered);
  // The id is taken, so this fails and the first class stays in place.
  EXPECT_FALSE(RegisterPersistentClass<DspSideThing>(kSelfRegisteredId));
  EXPECT_NE(PersistanceRegisterMap::Instance().CreateAs<EditorSideThing>(kSelfRegisteredId),
            nullptr);
}

}  // namespace
}  // namespace quillon
