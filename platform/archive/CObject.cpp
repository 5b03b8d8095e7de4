/*
 * Keeps the process-wide map from class name to run-time class, and tests kinship by following
 * base-class links up to CObject, whose own base is null.
 */
#include "platform/archive/CObject.h"

#include <map>
#include <string>

namespace quillon::platform {
namespace {

using ClassList = std::map<std::string, const CRuntimeClass*, std::less<>>;

ClassList& Classes() {
  static ClassList list;
  return list;
}

}  // namespace

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // The walk stops at null before comparing, so a null base gives false.
  for (const CRuntimeClass* c = this; c; c = c->baseClass)
    if (c == base) return true;
  return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
  const auto& list = Classes();
  const auto it = list.find(name);
  return it == list.end() ? nullptr : it->second;
}

bool RegisterRuntimeClass(const CRuntimeClass& cls) {
  if (!cls.create || !cls.className) return false;
  // An existing entry stays, so the first class of a name wins; the map keeps only the address, so
  // cls must outlive it.
  return Classes().emplace(cls.className, &cls).second;
}

const CRuntimeClass& CObject::RuntimeClass() {
  static const CRuntimeClass kClass{"CObject", kNoSchema, nullptr, nullptr};
  return kClass;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &RuntimeClass(); }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const {
  return GetRuntimeClass()->IsDerivedFrom(cls);
}

}  // namespace quillon::platform
