/*
 * Maps handles to objects without owning them, and keeps each handle for one object at a time.
 * Registering settles conflicts by drawing a new handle, so callers should read the object's
 * handle back afterwards.
 */
#include "engine/handles/HandleRegistry.h"

#include "engine/random/SeededRandom.h"

namespace quillon {

namespace {
constexpr std::uint64_t kParkMillerModulus = 2147483647;
constexpr std::uint64_t kParkMillerMultiplier = 48271;

// The generator's state must stay within 1 to modulus - 1, since zero would repeat forever; 0 and
// 2147483647 both become 1.
std::uint32_t seedFrom(std::uint64_t value) {
  const auto seed = static_cast<std::uint32_t>(value % kParkMillerModulus);
  return seed == 0 ? 1 : seed;
}
}  // namespace

HandleRegistry::HandleRegistry() : randomState_(seedFrom(NextSeed())) {}

HandleRegistry::HandleRegistry(std::uint32_t seed) : randomState_(seedFrom(seed)) {}

std::int32_t HandleRegistry::NewHandle(Pick pick) {
  if (pick == Pick::lowestFree) {
    std::int32_t i = 0;
    // Keys are sorted, so the first one that differs from the count marks a gap: 0, 1, 3 gives 2.
    // Negative keys are skipped.
    for (auto it = objects_.lower_bound(0); it != objects_.end(); ++it, ++i)
      if (it->first != i) return i;
    return i;
  }
  std::int32_t candidate = 0;
  do {
    // The 64-bit multiplier keeps the product from overflowing; state 1 gives 48271.
    randomState_ =
        static_cast<std::uint32_t>(randomState_ * kParkMillerMultiplier % kParkMillerModulus);
    candidate = static_cast<std::int32_t>(randomState_);
  } while (objects_.count(candidate));
  return candidate;
}

void HandleRegistry::Register(UniqueSnowflake* object) {
  if (object->GetHandle() < 0 || IsHandleTakenByOther(object))
    object->SetHandle(NewHandle(Pick::random));
  objects_[object->GetHandle()] = object;
}

void HandleRegistry::AssignHandle(UniqueSnowflake* object, Pick pick) {
  object->SetHandle(NewHandle(pick));
  Register(object);
}

void HandleRegistry::Unregister(UniqueSnowflake* object) {
  const auto it = objects_.find(object->GetHandle());
  // An object still carrying another's handle must not remove that owner's entry.
  if (object->GetHandle() >= 0 && it != objects_.end() && it->second == object) objects_.erase(it);
  object->SetHandle(UniqueSnowflake::kUnregistered);
}

void HandleRegistry::EraseHandle(std::int32_t handle) { objects_.erase(handle); }

bool HandleRegistry::IsHandleTakenByOther(const UniqueSnowflake* object) const {
  const auto it = objects_.find(object->GetHandle());
  return it != objects_.end() && it->second != object;
}

UniqueSnowflake* HandleRegistry::Find(std::int32_t handle) const {
  const auto it = objects_.find(handle);
  return it == objects_.end() ? nullptr : it->second;
}

}  // namespace quillon
