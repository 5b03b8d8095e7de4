#pragma once
// The document side's map from handle to object; it also invents handles. Document handles stay
// non-negative and unique: an object whose stored handle is taken by another (a pasted or
// imported object) gets a fresh random handle, while AssignHandle with lowest-free gives new
// objects the smallest free number. The registry does not own the objects. GUI thread only.

#include <cstdint>
#include <map>

#include "engine/handles/UniqueSnowflake.h"

namespace quillon {

class HandleRegistry {
 public:
  enum class Pick { random, lowestFree };

  // Seeded from the engine's seed sequence (NextSeed).
  HandleRegistry();
  // A fixed seed (1 is used for 0).
  explicit HandleRegistry(std::uint32_t seed);

  // Enters the object under its handle; a handle held by another object, or a negative one
  // (those name engine objects), is replaced by a new random handle first.
  void Register(UniqueSnowflake* object);
  // Gives the object a new handle, then registers it.
  void AssignHandle(UniqueSnowflake* object, Pick pick);
  // Lowest free: the first non-negative number not in the map. Random: the next value of the
  // Park-Miller generator (x 48271 mod 2^31 - 1) not in the map.
  std::int32_t NewHandle(Pick pick);
  // Erases the object's entry (only when it is the object's own) and sets its handle to -2.
  void Unregister(UniqueSnowflake* object);
  void EraseHandle(std::int32_t handle);
  bool IsHandleTakenByOther(const UniqueSnowflake* object) const;
  // The object registered under the handle, or null.
  UniqueSnowflake* Find(std::int32_t handle) const;
  UniqueSnowflake* Lookup(std::int32_t handle) const { return Find(handle); }
  std::size_t Size() const { return objects_.size(); }

 private:
  std::map<std::int32_t, UniqueSnowflake*> objects_;
  std::uint32_t randomState_;
};

}  // namespace quillon
