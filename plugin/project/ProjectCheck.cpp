#include "plugin/project/ProjectCheck.h"

#include <exception>
#include <memory>

#include "document/docob/IDocument.h"
#include "document/docob/RegistryModuleTypeLink.h"
#include "document/dsp/DocumentDsp.h"
#include "document/loader/ProjectTree.h"
#include "engine/handles/HandleRegistry.h"
#include "engine/module/ug_base.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/text/TextCodec.h"
#include "plugin/project/ProjectHeader.h"
#include "registry/Module_Info.h"

namespace quillon {
namespace {

// What the tree asks of the document while it loads.
class CheckedDocument final : public IDocument {
 public:
  HandleRegistry& GetHandleRegistry() override { return handles_; }
  void AddIdleClient(IdleClient*) override {}
  void RemoveIdleClient(IdleClient*) override {}

 private:
  HandleRegistry handles_{1};
};

struct VersionRestore {
  ~VersionRestore() { SetLoadingFileVersion(kCurrentFileVersion); }
};

bool HasEnabledStructure(CContainer& root) {
  for (CDocOb* child : root.GetChildren()) {
    auto* structure = dynamic_cast<CContainer*>(child);
    if (structure && !structure->IsDisabled()) return true;
  }
  return false;
}

bool MakesNoDspObject(CUG& module) {
  const std::unique_ptr<ug_base> made(module.GetModuleType()->CreateDspObject());
  return made == nullptr;
}

}  // namespace

ProjectCheck CheckProject(std::span<const std::uint8_t> project) {
  InstallRegistryModuleTypeLink();
  ProjectCheck check;
  VersionRestore restore;
  try {
    platform::CArchive ar(project, "project");
    std::int32_t version = 0;
    if (project.size() >= sizeof version) {
      platform::CArchive peek(project.first(sizeof version));
      peek >> version;
      if (auto message = RefusedVersionMessage(version)) {
        check.refusal = "not a project this plug-in loads: " + platform::Utf16ToUtf8(*message);
        return check;
      }
    }
    ProjectHeader header;
    EmbeddedFileList embedded;
    ReadProjectHeader(ar, header, embedded);
    CheckedDocument document;
    ProjectTree tree = ProjectTree::Load(ar, document);
    if (!HasEnabledStructure(*tree.Root())) {
      check.refusal = "the project holds no enabled structure";
      return check;
    }
    check.typesNotBuilt = TypesLackingDsp(*tree.Root(), MakesNoDspObject);
  } catch (const ProjectRefusal& refusal) {
    check.refusal = refusal.Reason();
  } catch (const std::exception& error) {
    check.refusal = std::string("the project is damaged: ") + error.what();
  }
  return check;
}

}  // namespace quillon
