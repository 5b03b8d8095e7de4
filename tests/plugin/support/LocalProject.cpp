/*
 * Loads a project in the test's process, with the process-wide tree reader replaced for the
 * object's lifetime. The old reader is saved before the new one is set and put back on
 * destruction, so overlapping objects must be destroyed in reverse order.
 */
#include "tests/plugin/support/LocalProject.h"

#include "document/structure/CContainer.h"
#include "patches/PatchParameter_base.h"
#include "platform/archive/CArchive.h"
#include "plugin/project/ContainerProject.h"
#include "plugin/services/Services.h"

namespace quillon::test {

LocalProject::LocalProject(const std::vector<std::uint8_t>& project,
                           const std::filesystem::path& folder)
    : previousReader_(GetProjectTreeReader()), app_(folder / "Local.so") {
  WireServices();
  SetProjectTreeReader(ReadContainerProject);
  registry_.SetProjectInstalled();
  app_.UseModuleRegistry(registry_);
  platform::CArchive ar(project);
  loaded = document_.Load(ar) && document_.GetRootContainer() != nullptr;
}

LocalProject::~LocalProject() { SetProjectTreeReader(previousReader_); }

// Goes from the first host parameter's handle to its owner module and on to that module's parent;
// a missing step gives null.
CContainer* LocalProject::Structure() {
  const auto sources = Top().CollectHostParameters();
  if (sources.empty()) return nullptr;
  auto* parameter =
      dynamic_cast<PatchParameter_base*>(document_.GetHandleRegistry().Find(sources[0]->Handle()));
  return parameter && parameter->Owner()
             ? dynamic_cast<CContainer*>(parameter->Owner()->GetParent())
             : nullptr;
}

}  // namespace quillon::test
