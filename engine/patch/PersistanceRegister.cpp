/*
 * Maps each class id to the one factory that makes its objects, with a single shared map behind
 * Instance().
 */
#include "engine/patch/PersistanceRegister.h"

namespace quillon {

PersistanceRegisterMap& PersistanceRegisterMap::Instance() {
  static PersistanceRegisterMap map;
  return map;
}

bool PersistanceRegisterMap::Register(std::int32_t id,
                                      std::unique_ptr<PersistanceRegister_base> factory) {
  if (!factory) return false;
  // For an id already present, try_emplace changes nothing and the refused factory is destroyed on
  // return.
  return factories_.try_emplace(id, std::move(factory)).second;
}

std::unique_ptr<PersistentObject> PersistanceRegisterMap::Create(std::int32_t id) const {
  const auto found = factories_.find(id);
  return found == factories_.end() ? nullptr : found->second->Create();
}

}  // namespace quillon
