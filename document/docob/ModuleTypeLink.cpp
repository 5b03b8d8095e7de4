/*
 * Holds one process-wide link to the module registry and answers questions about module types
 * through it. Reading a reference from an archive treats an absent link as an error, whereas
 * resolving a type and asking for its flags fall back to null and empty flags.
 */
#include "document/docob/ModuleTypeLink.h"

#include <atomic>

#include "platform/archive/CArchive.h"

namespace quillon {

namespace {
std::atomic<const ModuleTypeLink*> gTypeLink{nullptr};
}  // namespace

const ModuleTypeLink* SetModuleTypeLink(const ModuleTypeLink* link) {
  return gTypeLink.exchange(link);
}

const ModuleTypeLink* GetModuleTypeLink() { return gTypeLink.load(); }

Module_Info* ReadModuleTypeReference(platform::CArchive& ar) {
  using platform::CArchiveException;
  const ModuleTypeLink* link = GetModuleTypeLink();
  if (!link)
    ar.Fail(CArchiveException::badClass,
            "module types cannot be read: no module registry is linked");
  // Fail throws, so the link is set here; a null reference in the archive is valid and gives null.
  platform::CObject* object = ar.ReadObject(&link->ModuleInfoClass());
  if (!object) return nullptr;
  Module_Info* type = link->AsModuleInfo(*object);
  if (!type)
    ar.Fail(CArchiveException::badClass,
            "a module-type reference names an object that is not a module type");
  return type;
}

Module_Info* ResolveModuleType(const Module_Info* type) {
  const ModuleTypeLink* link = GetModuleTypeLink();
  // The id is read from the old type, which must therefore still exist.
  return type && link ? link->FindInfo(link->GetId(*type)) : nullptr;
}

ModuleFlags ModuleTypeFlags(const Module_Info* type) {
  const ModuleTypeLink* link = GetModuleTypeLink();
  return type && link ? link->GetFlags(*type) : ModuleFlags();
}

}  // namespace quillon
