/*
 * Makes the DSP and GUI parts of a module whose code sits in a library file. LoadLibrary opens the
 * file on first need, and both part makers call it before GetFactory asks the library for its
 * factory. createInstance then receives the module id and the wanted part kind, and the factory
 * reference is given back after each attempt. The outcome of a load is kept in the type's
 * available flag, and failures show an error box.
 */
#include "registry/Module_Info3Library.h"

#include "engine/sdk3/ug_plugin3.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/files/Files.h"
#include "platform/files/ModulePath.h"
#include "registry/ClassFactories.h"
#include "registry/RegistryNotices.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Module_Info3, Module_Info, 1)

namespace {

constexpr char kGuiPlaceholderClass[] = "qnm_gui_placeholder";

}  // namespace

// The folder is not part of the archive record. This default holds until ModuleFactory sets
// another one.
Module_Info3::Module_Info3() : libraryFolder_(platform::OwnDataFolder()) {}

Module_Info3::Module_Info3(std::u16string libraryFileName, std::u16string category)
    : libraryFileName_(std::move(libraryFileName)), libraryFolder_(platform::OwnDataFolder()) {
  if (!category.empty()) SetCategory(std::move(category));
}

// The file name stands between the SDK fields and the part marks, so this record differs from that
// of Module_Info3_internal.
void Module_Info3::Serialize(platform::CArchive& ar) {
  Module_Info::Serialize(ar);
  ReadSdkFields(ar);
  ArchiveReadWstring(ar, libraryFileName_);
  if (ar.Read<bool>()) SetHasGuiPart();
  if (ar.Read<bool>()) SetHasDspPart();
}

// Returns at once when the library is already open. A failure is not remembered beyond the
// available flag, so the next call tries again and may show its box again; a later success makes
// the type available.
bool Module_Info3::LoadLibrary() {
  if (library_.IsLoaded()) return true;
  // Only the last component counts: "mods/x.dll" is looked up as "x.dll" in libraryFolder_.
  const std::u16string name = platform::LastPathComponent(libraryFileName_);
  if (name.empty()) {
    SetAvailable(false);
    ShowRegistryError(
        u"Can't load Module: the file name \"" + libraryFileName_ +
        u"\" does not name a file inside the plug-in data folder, so it was refused.");
    return false;
  }
  const std::filesystem::path wanted = libraryFolder_ / platform::NativePath(name);
  // Accepts a file whose name differs in case. Without a match the wanted path is still tried, so
  // the error names it.
  const std::filesystem::path path = platform::FindIgnoringCase(wanted).value_or(wanted);
  if (!library_.Load(path)) {
    SetAvailable(false);
    ShowCantLoadModule(library_.ErrorText(), path.u16string());
    return false;
  }
  SetAvailable(true);
  return true;
}

// Call after LoadLibrary. The caller owns one reference to the result and must release it. Null
// covers a missing export, a null base object, a missing factory interface and a throw.
qnsdk::IMpFactory* Module_Info3::GetFactory() {
  const auto get = library_.SymbolAs<qnsdk::MpGetFactoryFunction>(qnsdk::kMpGetFactoryExport);
  if (!get) return nullptr;
  void* factory = nullptr;
  try {
    void* base = nullptr;
    get(&base);
    if (!base) return nullptr;
    auto* unknown = static_cast<qnsdk::IMpUnknown*>(base);
    if (unknown->queryInterface(qnsdk::kIidMpFactory, &factory) != qnsdk::kMpOk) factory = nullptr;
    // The factory pointer has its own reference by now, so the base one can go.
    unknown->release();
  } catch (...) {
    return nullptr;  // a throw from the library's code reads as no factory
  }
  return static_cast<qnsdk::IMpFactory*>(factory);
}

qnsdk::MpPumpWindowsFunction Module_Info3::WindowPump() {
  // The look-up is marked as done even if the export is missing, so it runs once. Before the
  // library is open nothing is marked, and a later call can still find the pump.
  if (!windowPumpLooked_ && library_.IsLoaded()) {
    windowPumpLooked_ = true;
    windowPump_ = library_.SymbolAs<qnsdk::MpPumpWindowsFunction>(qnsdk::kMpPumpWindowsExport);
  }
  return windowPump_;
}

// A type without a DSP part yields null without a message, though the library has been loaded by
// then.
ug_base* Module_Info3::CreateDspObject() {
  if (!LoadLibrary() || !HasDspPart()) return nullptr;
  qnsdk::IMpFactory* factory = GetFactory();
  auto wrapper = std::make_unique<ug_plugin3>();
  void* part = nullptr;
  bool made = false;
  try {
    const std::u16string id = GetUniqueId();
    // A null factory, a failed call and a success without an object all end in the same error box.
    made = factory &&
           factory->createInstance(id.c_str(), qnsdk::kSubTypeDsp, wrapper->Host(), &part) ==
               qnsdk::kMpOk &&
           part;
  } catch (...) {
    made = false;
  }
  ug_base* result = nullptr;
  if (made) {
    result = WrapDspPart(std::move(wrapper), static_cast<qnsdk::IMpUnknown*>(part));
  } else {
    ShowRegistryError(u"Fail to instansiate module audio class (" + GetUniqueId() +
                      u"). check RegisterPlugin() matches XML file module id");
  }
  // Released after WrapDspPart has finished with the part, whether or not one was made.
  if (factory) factory->release();
  return result;
}

// The reference that createInstance gives passes straight to the caller, so there is no addRef as
// in Module_Info3_internal.
qnsdk::IMpUnknown* Module_Info3::CreateGuiPart(qnsdk::IMpUnknown* host) {
  if (!LoadLibrary()) return nullptr;
  qnsdk::IMpFactory* factory = GetFactory();
  void* part = nullptr;
  try {
    const std::u16string id = GetUniqueId();
    if (!factory ||
        factory->createInstance(id.c_str(), qnsdk::kSubTypeGui, host, &part) != qnsdk::kMpOk)
      part = nullptr;
  } catch (...) {
    part = nullptr;
  }
  if (factory) factory->release();
  if (!part) ShowGuiPartRefused();
  return static_cast<qnsdk::IMpUnknown*>(part);
}

CVisualOb* Module_Info3::CreateGuiVisual() {
  if (HasGuiPart()) return Module_Info3_base::CreateGuiVisual();
  // A named library without a GUI part shows nothing; the placeholder is for types with no file
  // name.
  if (!libraryFileName_.empty()) return nullptr;
  const GuiFactory placeholder = GuiClassTable::Find(kGuiPlaceholderClass);
  return placeholder ? placeholder(*this) : nullptr;
}

}  // namespace quillon
