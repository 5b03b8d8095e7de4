#pragma once
// The registry of module types: one process-wide map from module id (exact, case-sensitive) to
// the owning Module_Info. Filled at library load by the built-in module table, then by the module
// library files a project carries and by the module types stored in the project archive. Every
// module of the system is created through it.
//
// Threads: no lock. Written at library load (static initialisation) and while a plug-in
// instance is constructed (GUI thread, under the construction lock); every other use, including
// the creation of service modules while a DSP graph is built, only reads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/module/ModuleTypes.h"
#include "registry/ModuleRecords.h"
#include "registry/Module_Info.h"
#include "registry/Module_Info3.h"

namespace quillon {

namespace platform {
class CArchive;
}

class ModuleFactory : public IModuleTypes {
 public:
  using TypeMap = std::map<std::u16string, std::unique_ptr<Module_Info>, std::less<>>;

  // An empty registry (tests). The process's registry is Instance().
  ModuleFactory();
  // Deletes every registered type, then every project type, then the adopted objects.
  virtual ~ModuleFactory();
  ModuleFactory(const ModuleFactory&) = delete;
  ModuleFactory& operator=(const ModuleFactory&) = delete;

  // The process's registry, made on first use with the built-in module table registered; it
  // binds the DSP factories of DspFactory.h to its types. Installed as the engine's
  // ProcessModuleTypes by the start-up wiring (RegistryModuleTypes).
  static ModuleFactory& Instance();

  // Takes the record. False for an empty id, and for an id already registered: then the error
  // box "RegisterModule Error. Module found twice. " + id is shown and the first type stays.
  bool RegisterModule(std::unique_ptr<Module_Info> record);
  // Null when the id is not registered.
  Module_Info* FindInfo(std::u16string_view id) const;
  IModuleType* FindModuleType(std::u16string_view id) override { return FindInfo(id); }
  // The registered type, or a new one made from the id alone and inserted.
  Module_Info* FindOrCreateInfo(std::u16string_view id);
  // Null for an unknown id and when the type cannot create; else the type's document object.
  CDocOb* CreateDocumentObject(std::u16string_view id);
  // Null for an unknown id and for a type without a DSP side; else a new DSP object of the type.
  ug_base* CreateDspObject(std::u16string_view id);
  // Null for an unknown id; else the type's CreateSdkInstance.
  void* CreateSdkInstance(std::int32_t kind, std::u16string_view id);

  // Static registrations of the built-in table (always true).
  bool RegisterGuiModule(GuiModuleInfoFunction info, GuiModulePinFunction pins, GuiFactory factory);
  bool RegisterGuiModule(const GuiModuleInfo& info, GuiModulePinFunction pins, GuiFactory factory);
  bool RegisterGuiModuleRecord(const GuiModuleRecord& record);
  bool RegisterDspModuleRecord(const DspModuleRecord& record);
  // Module types described by module XML; a text that does not parse shows an error box and
  // registers nothing. The new types of a text are registered once all of it has been read.
  void RegisterXml(std::string_view text);
  // Factories of newer-SDK modules compiled into the system, stored on the Module_Info3_internal
  // of the id (made and registered when the id is new): one per instance kind, the DSP part's and
  // the GUI part's. -1 when the id belongs to a type of another kind (or the kind has a factory
  // already), else 0.
  std::int32_t RegisterSdkFactory(std::int32_t kind, std::u16string_view id,
                                  Sdk3KindFactory factory);
  std::int32_t RegisterSdkDspFactory(std::u16string_view id, Sdk3PartFactory factory);
  std::int32_t RegisterSdkGuiFactory(std::u16string_view id, Sdk3PartFactory factory);
  // Where newer-SDK module types of this registry look for their library files: the plug-in data
  // folder unless set (tests).
  void SetLibraryFolder(std::filesystem::path folder) { libraryFolder_ = std::move(folder); }
  const std::filesystem::path& LibraryFolder() const { return libraryFolder_; }
  static void RegisterBuiltinXml(std::string_view text) { Instance().RegisterXml(text); }

  // One module file of a project: hosted plug-in libraries (IsHostedPluginFile) are remembered
  // by relative path ("\" joins subfolder and name); qnp and qnm older-SDK libraries register
  // their module types; a library that does not load registers nothing.
  void LoadModuleFile(std::u16string_view subfolder, std::u16string_view fileName,
                      std::u16string_view fullPath);
  // A file a "VST Plugin" module hosts: "so" (a Linux library), "dll" or "qn1", in any case.
  static bool IsHostedPluginFile(std::u16string_view fileName);
  // Whether two paths end in the same file name, ignoring ASCII case.
  static bool SameFileName(std::u16string_view a, std::u16string_view b);
  // The file name of the first remembered module file whose name is `fileName`'s (SameFileName);
  // empty when there is none.
  std::u16string FindModuleFile(std::u16string_view fileName) const;
  // Module types read from a project archive and not registered yet. The archive owns them
  // until its load finishes; a failed load frees them with the archive and the registry never
  // saw them. Every reader that fills a shared table from an archive works this way: collect
  // while reading, commit after FinishLoad.
  struct PendingProjectTypes {
    std::vector<Module_Info*> types;
  };
  // Reads the project's module types up to a null object, without touching the registry.
  [[nodiscard]] static PendingProjectTypes ReadProjectModuleInfos(platform::CArchive& ar);
  // After the whole load succeeded (FinishLoad called): takes the types; a new id becomes the
  // registered type, a taken one is kept aside until pruned.
  void CommitProjectModuleInfos(PendingProjectTypes pending);
  // Deletes the kept-aside project types whose library is not loaded.
  void PruneProjectModuleInfos();

  bool IsProjectInstalled() const { return projectInstalled_; }
  void SetProjectInstalled() { projectInstalled_ = true; }

  // Keeps an object until the registry goes (at process exit).
  template <class T>
  void AdoptForCleanup(std::unique_ptr<T> object) {
    cleanupList_.emplace_back(std::move(object));
  }

  const TypeMap& Types() const { return types_; }
  const std::vector<std::unique_ptr<Module_Info>>& ProjectTypes() const { return projectTypes_; }
  const std::vector<std::u16string>& ModuleFiles() const { return moduleFiles_; }

 private:
  // Inserts under the record's own id; false (the record handed back) when taken.
  bool Insert(std::unique_ptr<Module_Info>& record);
  // The Module_Info3_internal of the id, made and registered when the id is new; null when the id
  // belongs to another kind.
  Module_Info3_internal* InternalSdkType(std::u16string_view id);
  // Points a library type at this registry's library folder.
  void Adopting(Module_Info& type) const;
  // A class registered late: its factory to the type of its id, or a new type of its row.
  void BindDspFactory(std::u16string_view id, const DspFactoryTable::Entry& entry);

  std::filesystem::path libraryFolder_;
  std::vector<std::u16string> moduleFiles_;
  bool projectInstalled_ = false;
  TypeMap types_;
  std::vector<std::unique_ptr<Module_Info>> projectTypes_;
  std::vector<std::shared_ptr<void>> cleanupList_;
};

// The process's registry as the engine's module-type source (InstallModuleTypes).
IModuleTypes& RegistryModuleTypes();

}  // namespace quillon
