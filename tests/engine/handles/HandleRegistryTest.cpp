/*
 * Checks how a registry maps integer handles to objects it does not own: picking a free number,
 * storing an object, finding it again and letting it go. Registering may change the object's
 * handle, so the tests read it back from the object. Most registries here get the seed 1, which
 * makes the random picks exact numbers to compare with.
 */
#include "engine/handles/HandleRegistry.h"

#include "engine/random/SeededRandom.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace quillon {
namespace {

struct Object final : UniqueSnowflake {
  explicit Object(std::int32_t handle) { SetHandle(handle); }
};

TEST(HandleRegistryTest, LowestFreeHandleIsTheFirstGap) {
  struct Case {
    std::vector<std::int32_t> taken;
    std::int32_t expected;
  };
  // {1, 2} gives 0: the search begins at 0, not at the smallest taken handle.
  for (const Case& c : {Case{{0, 1, 3}, 2}, Case{{}, 0}, Case{{0, 1, 2}, 3}, Case{{1, 2}, 0}}) {
    HandleRegistry registry(1);
    std::vector<std::unique_ptr<Object>> objects;
    for (std::int32_t h : c.taken) {
      objects.push_back(std::make_unique<Object>(h));
      registry.Register(objects.back().get());
    }
    EXPECT_EQ(registry.NewHandle(HandleRegistry::Pick::lowestFree), c.expected);
  }
}

TEST(HandleRegistryTest, RandomHandlesFollowTheParkMillerSequence) {
  HandleRegistry registry(1);
  // 48271^1, 48271^2 mod (2^31 - 1), 48271^3 mod (2^31 - 1).
  EXPECT_EQ(registry.NewHandle(HandleRegistry::Pick::random), 48271);
  // 48271 squared is 2330089441; taking off 2147483647 once leaves 182605794.
  EXPECT_EQ(registry.NewHandle(HandleRegistry::Pick::random), 182605794);
  EXPECT_EQ(registry.NewHandle(HandleRegistry::Pick::random), 1291394886);
  // A state of 0 would stay 0 under multiplication, so seed 0 has to start the same sequence as
  // seed 1.
  HandleRegistry zeroSeed(0);  // seeds with 1
  EXPECT_EQ(zeroSeed.NewHandle(HandleRegistry::Pick::random), 48271);
}

TEST(HandleRegistryTest, DefaultSeedFollowsTheEngineSeedSequence) {
  auto firstHandle = [] {
    // Reset before each registry is built, so that both draw the same default seed.
    SetSeedSequence(5);
    HandleRegistry registry;
    return registry.NewHandle(HandleRegistry::Pick::random);
  };
  EXPECT_EQ(firstHandle(), firstHandle());
}

TEST(HandleRegistryTest, CollidingObjectGetsANewHandleAndTheFirstKeepsItsOwn) {
  HandleRegistry registry(1);
  Object first(5), second(5);
  registry.Register(&first);
  registry.Register(&second);
  EXPECT_EQ(first.GetHandle(), 5);
  // The replacement is the first random pick of seed 1, not the lowest free handle, which would be
  // 0.
  EXPECT_EQ(second.GetHandle(), 48271);
  EXPECT_EQ(registry.Find(5), &first);
  EXPECT_EQ(registry.Lookup(48271), &second);
  EXPECT_FALSE(registry.IsHandleTakenByOther(&second));
}

TEST(HandleRegistryTest, NegativeHandleIsNeverRegisteredAsItStands) {
  HandleRegistry registry(1);
  Object unassigned(UniqueSnowflake::kUnassigned), engine(-4);
  registry.Register(&unassigned);
  registry.Register(&engine);
  EXPECT_GE(unassigned.GetHandle(), 0);
  EXPECT_GE(engine.GetHandle(), 0);
  EXPECT_EQ(registry.Find(-1), nullptr);
  EXPECT_EQ(registry.Find(-4), nullptr);
}

TEST(HandleRegistryTest, AssignHandleGivesTheLowestFreeOrARandomHandle) {
  HandleRegistry registry(1);
  Object a(-1), b(-1), c(-1);
  registry.AssignHandle(&a, HandleRegistry::Pick::lowestFree);
  registry.AssignHandle(&b, HandleRegistry::Pick::lowestFree);
  // The two lowest-free picks use up no random numbers, so c still gets the first of the sequence.
  registry.AssignHandle(&c, HandleRegistry::Pick::random);
  EXPECT_EQ(a.GetHandle(), 0);
  EXPECT_EQ(b.GetHandle(), 1);
  EXPECT_EQ(c.GetHandle(), 48271);
  EXPECT_EQ(registry.Find(1), &b);
}

TEST(HandleRegistryTest, UnregisterErasesOnlyTheObjectsOwnEntry) {
  HandleRegistry registry(1);
  Object registered(3), copy(3), neverRegistered(-1);
  registry.Register(&registered);
  copy.SetHandle(3);  // same handle, not in the registry
  // The entry under 3 points to another object, so matching by number alone would drop the wrong
  // one. The copy is still marked unregistered.
  registry.Unregister(&copy);
  EXPECT_EQ(copy.GetHandle(), UniqueSnowflake::kUnregistered);
  EXPECT_EQ(registry.Find(3), &registered);
  registry.Unregister(&neverRegistered);
  EXPECT_EQ(neverRegistered.GetHandle(), UniqueSnowflake::kUnregistered);
  EXPECT_EQ(registry.Size(), 1u);
  registry.Unregister(&registered);
  EXPECT_EQ(registry.Find(3), nullptr);
  EXPECT_EQ(registered.GetHandle(), -2);
}

}  // namespace
}  // namespace quillon
