// Bytes read as the module-type part of a project, through the real archived classes: document
// objects that refer to module types, then the project's type list, committed into a registry
// only after the load finished. A failed load must leave the registry as it was and free
// everything it made; a successful one leaves types whose pins and parameters can be walked.
// The first byte picks the file version the fields are gated on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/docob/CDocOb.h"
#include "document/docob/ModuleTypeLink.h"
#include "document/docob/RegistryModuleTypeLink.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "registry/ModuleFactory.h"

namespace {

constexpr std::int32_t kVersions[] = {
    110000, 110001, 118000, 119070, 119082, 120260, quillon::kCurrentFileVersion};

void Walk(const quillon::Module_Info& type) {
  volatile std::size_t sum = type.Id().size() + type.Name().size() + type.Category().size();
  for (const auto& [index, pin] : type.Plugs())
    sum = sum + pin->NameRef().size() + static_cast<std::size_t>(index);
  for (const auto& [index, pin] : type.GuiPlugs()) sum = sum + pin->NameRef().size();
  for (const auto& [id, parameter] : type.Parameters()) sum = sum + parameter.name.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  static const bool linked = (InstallRegistryModuleTypeLink(), true);
  (void)linked;
  if (size < 1) return 0;
  LoadingFileVersionScope version(kVersions[data[0] % std::size(kVersions)]);

  ModuleFactory registry;
  registry.FindOrCreateInfo(u"Ext");  // a taken id, as a built-in type would be
  std::vector<std::unique_ptr<platform::CObject>> kept;
  try {
    platform::CArchive ar({data + 1, size - 1});
    std::vector<CDocOb*> objects;
    while (auto* object = ar.ReadObjectAs<CDocOb>()) objects.push_back(object);
    auto pending = ModuleFactory::ReadProjectModuleInfos(ar);
    kept = ar.FinishLoad();
    registry.CommitProjectModuleInfos(std::move(pending));
    for (CDocOb* object : objects) (void)ModuleTypeFlags(object->GetModuleType());
  } catch (const platform::CArchiveException&) {
  }
  for (const auto& [id, type] : registry.Types()) Walk(*type);
  for (const auto& type : registry.ProjectTypes()) Walk(*type);
  registry.PruneProjectModuleInfos();
  return 0;
}
