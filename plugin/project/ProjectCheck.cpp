/*
 * Takes a project through loading and the engine's start, stopping at the first reason to refuse
 * it. CheckProject reads the version, the header with its embedded files and the tree, then has
 * EngineStartCheck judge the graph; a project that gets through is searched for absent plug-in
 * files and for module types without a DSP object. The tree reaches the engine through
 * CheckedDocument. Two guards put back the process-wide file version and message box sink on every
 * exit.
 */
#include "plugin/project/ProjectCheck.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "document/docob/IDocument.h"
#include "document/dsp/DocumentDsp.h"
#include "document/loader/ProjectTree.h"
#include "engine/handles/HandleRegistry.h"
#include "document/iterators/it_doc_ob.h"
#include "engine/module/ug_base.h"
#include "engine/text/Paths.h"
#include "hosting/vstplugin/Ctl_VST_Plugin.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/files/MessageLog.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"
#include "plugin/engine/EngineStartCheck.h"
#include "plugin/project/ContainerGraph.h"
#include "plugin/project/ProjectHeader.h"
#include "plugin/services/Services.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info.h"

namespace quillon {
namespace {

// What the tree asks of the document while it loads, and its modules while the engine's start
// builds their DSP twins.
class CheckedDocument final : public IDocument {
 public:
  explicit CheckedDocument(const EngineStartCheck& start) : start_(start) {}
  HandleRegistry& GetHandleRegistry() override { return handles_; }
  void AddIdleClient(IdleClient*) override {}
  void RemoveIdleClient(IdleClient*) override {}
  IQnAudioMaster* GetEngine() override { return start_.Engine(); }

 private:
  const EngineStartCheck& start_;
  HandleRegistry handles_{1};
};

// Loading leaves the process-wide version at the project's own; the destructor sets it to the
// current one, whatever it was before.
struct VersionRestore {
  ~VersionRestore() { SetLoadingFileVersion(kCurrentFileVersion); }
};

// Looks at the root's direct children only: an enabled structure nested deeper does not count.
bool HasEnabledStructure(CContainer& root) {
  for (CDocOb* child : root.GetChildren()) {
    auto* structure = dynamic_cast<CContainer*>(child);
    if (structure && !structure->IsDisabled()) return true;
  }
  return false;
}

// The check loads no hosted plug-in (the project's files are not written out): its boxes about
// them are dropped, and what is missing is read from the embedded list instead.
class DropBoxes final : public platform::MessageBoxSink {
 public:
  std::optional<int> Show(const platform::MessageBoxRequest&) override { return std::nullopt; }
};

struct SinkRestore {
  std::shared_ptr<platform::MessageBoxSink> previous;
  ~SinkRestore() { platform::InstallMessageBoxSink(std::move(previous)); }
};

// Compares bare file names, so the folder stored in a module plays no part. Two modules naming the
// same absent file give one entry, in the order first met.
std::vector<std::u16string> PluginFilesMissing(CContainer& root, const EmbeddedFileList& embedded) {
  std::vector<std::u16string> missing;
  it_doc_ob_recursive it(root);
  for (it.First(); !it.IsDone(); it.Next()) {
    auto* module = dynamic_cast<Ctl_VST_Plugin*>(it.Current());
    if (!module) continue;
    const std::u16string wanted = FileNameFromPath(module->PluginFileName());
    const bool carried = std::any_of(embedded.begin(), embedded.end(), [&](const auto& file) {
      return ModuleFactory::IsHostedPluginFile(file->Name()) &&
             ModuleFactory::SameFileName(file->Name(), wanted);
    });
    if (!carried && std::find(missing.begin(), missing.end(), wanted) == missing.end())
      missing.push_back(wanted);
  }
  return missing;
}

// Builds a trial object just to see whether the type yields one; the unique_ptr deletes it on
// return.
bool MakesNoDspObject(CUG& module) {
  const std::unique_ptr<ug_base> made(module.GetModuleType()->CreateDspObject());
  return made == nullptr;
}

}  // namespace

ProjectCheck CheckProject(std::span<const std::uint8_t> project) {
  WireServices();
  ProjectCheck check;
  VersionRestore restore;
  SinkRestore sink{platform::InstallMessageBoxSink(std::make_shared<DropBoxes>())};
  try {
    platform::CArchive ar(project, "project");
    std::int32_t version = 0;
    if (project.size() >= sizeof version) {
      // A second archive over the first four bytes leaves `ar` at the start, where
      // ReadProjectHeader reads the version again. That reader would only show the message, in a
      // box dropped here, and return false, so the refusal is taken beforehand.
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
    EngineStartCheck start;
    // Declared before the tree and so destroyed after it: the tree works with this document, which
    // itself refers to `start`.
    CheckedDocument document(start);
    ProjectTree tree = ProjectTree::Load(ar, document);
    if (!HasEnabledStructure(*tree.Root())) {
      check.refusal = "the project holds no enabled structure";
      return check;
    }
    ContainerGraph graph(*tree.Root(), nullptr);
    if (const std::u16string stopped = start.Refusal(graph); !stopped.empty()) {
      check.refusal = platform::OneLine(platform::Utf16ToUtf8(stopped));
      return check;
    }
    check.pluginFilesMissing = PluginFilesMissing(*tree.Root(), embedded);
    check.typesNotBuilt = TypesLackingDsp(*tree.Root(), MakesNoDspObject);
  } catch (const ProjectRefusal& refusal) {
    // Passed on as it stands, without the "damaged" prefix that other exceptions get.
    check.refusal = refusal.Reason();
  } catch (const std::exception& error) {
    check.refusal = std::string("the project is damaged: ") + error.what();
  }
  return check;
}

}  // namespace quillon
