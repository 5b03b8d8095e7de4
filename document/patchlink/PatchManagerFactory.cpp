/*
 * Keeps one process-wide factory pointer and wraps what the factory makes in an owning pointer.
 * Reading from an archive takes another path: it goes by the registered class name and does not
 * consult the factory.
 */
#include "document/patchlink/IPatchManager.h"

#include <atomic>

#include "platform/archive/CArchive.h"

namespace quillon {
namespace {
std::atomic<PatchManagerFactory> gFactory{nullptr};
}  // namespace

PatchManagerFactory InstallPatchManagerFactory(PatchManagerFactory factory) {
  return gFactory.exchange(factory);
}

std::unique_ptr<IPatchManager> MakePatchManager(CContainer& structure) {
  // Loaded once, so the null test and the call use the same factory even when another is installed
  // in between.
  const PatchManagerFactory factory = gFactory.load();
  return std::unique_ptr<IPatchManager>(factory ? factory(structure) : nullptr);
}

IPatchManager* ReadPatchManagerReference(platform::CArchive& ar) {
  using platform::CArchiveException;
  // An unregistered class name is refused by the archive itself as a bad class.
  const platform::CRuntimeClass* requested =
      platform::CRuntimeClass::FromName(kPatchManagerClassName);
  platform::CObject* object = ar.ReadObject(requested);
  if (!object) return nullptr;
  // CObject and IPatchManager are unrelated bases, so a run-time cast is needed to cross between
  // them.
  auto* manager = dynamic_cast<IPatchManager*>(object);
  if (!manager)
    ar.Fail(CArchiveException::badClass,
            "a patch-manager reference names an object that is not a patch manager");
  return manager;
}

}  // namespace quillon
