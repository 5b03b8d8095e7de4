// The registry's module library files and the module types a project archive stores.
#include <algorithm>

#include "engine/text/Paths.h"
#include "platform/archive/CArchive.h"
#include "platform/os/DynamicLibrary.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info_Plugin.h"
#include "registry/RegistryNotices.h"

namespace quillon {

namespace {

constexpr ModuleFlags kOlderSdkModuleFlags = ModuleFlag::onStructure;
// A library that answers for every index would otherwise keep the host loading forever.
constexpr std::int32_t kMaxModulesPerLibrary = 4096;

// Whether the library has a module of that index; a throw from its code counts as no.
bool AnswersFor(GetModulePropertiesFunction get, std::int32_t index) {
  // Only the return value is used; the filled properties are discarded. Because a throw counts as
  // no, it ends the enumeration in LoadModuleFile and the types made before it stay.
  OlderSdkModuleProperties properties{};
  try {
    return get(index, &properties) != 0;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ModuleFactory::IsHostedPluginFile(std::u16string_view fileName) {
  const std::u16string extension = GetFileExtension(fileName);
  return extension == u"so" || extension == u"dll" || extension == u"qn1";
}

bool ModuleFactory::SameFileName(std::u16string_view a, std::u16string_view b) {
  // Folders are ignored and an empty name matches nothing, not even another empty one. The sizes
  // must be compared first, since this form of std::equal reads as many characters from y as x
  // has. "Synth.DLL" matches "synth.dll".
  const std::u16string x = FileNameFromPath(a), y = FileNameFromPath(b);
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  return !x.empty() && x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(),
                    [&](char16_t l, char16_t r) { return lower(l) == lower(r); });
}

std::u16string ModuleFactory::FindModuleFile(std::u16string_view fileName) const {
  // The result has the spelling of the remembered entry, not of the name asked for.
  for (const std::u16string& entry : moduleFiles_)
    if (SameFileName(entry, fileName)) return FileNameFromPath(entry);
  return {};
}

void ModuleFactory::LoadModuleFile(std::u16string_view subfolder, std::u16string_view fileName,
                                   std::u16string_view fullPath) {
  // Returns before any loading: a hosted plug-in is only remembered here, and its code does not
  // run.
  if (IsHostedPluginFile(fileName)) {
    std::u16string relative(subfolder);
    relative += u'\\';
    relative += fileName;
    moduleFiles_.push_back(std::move(relative));
    return;
  }
  const std::u16string extension = GetFileExtension(fileName);
  if (extension != u"qnp" && extension != u"qnm") return;

  platform::DynamicLibrary library;
  if (!library.Load(platform::Utf16ToUtf8(fullPath))) {
    ShowCantLoadModule(library.ErrorText(), fullPath);
    return;
  }
  if (library.Symbol("MP_GetFactory")) return;  // newer SDK: its types come from the archive

  const std::u16string id = StripExtension(fileName);
  auto make = [&](std::int32_t index) {
    std::unique_ptr<Module_Info> record = std::make_unique<Module_Info_Plugin>(
        std::u16string(fullPath), id, std::u16string(subfolder), kOlderSdkModuleFlags,
        std::u16string(), index);
    // Insert is used rather than RegisterModule because meeting the same file again, as when its
    // types are already registered, is normal and stays silent. A message appears only when the id
    // belongs to a library type from a different path; a holder of another kind gives a null cast
    // and no message.
    if (Insert(record)) return;
    const auto* registered =
        dynamic_cast<const Module_Info_Plugin*>(FindInfo(record->GetUniqueId()));
    if (registered && registered->LibraryPath() != fullPath)
      ShowRegistryError(u"Module FOUND TWICE!, only one loaded\n" + std::u16string(fullPath) +
                        u"\n" + registered->LibraryPath());
  };
  if (const auto get = library.SymbolAs<GetModulePropertiesFunction>(kGetModulePropertiesExport)) {
    // Indices must be contiguous: a library answering for 0, 1 and 2 gives three types, and the
    // first refusal stops the search.
    for (std::int32_t i = 0; i < kMaxModulesPerLibrary && AnswersFor(get, i); ++i) make(i);
  } else {
    // Without the export the library gives one type, whose index is the current number of
    // registered types: 210 with 210 registered.
    make(static_cast<std::int32_t>(types_.size()));
  }
}

ModuleFactory::PendingProjectTypes ModuleFactory::ReadProjectModuleInfos(platform::CArchive& ar) {
  PendingProjectTypes pending;
  while (auto* type = ar.ReadObjectAs<Module_Info>()) {
    // Adopted at once, so if a later read throws, the types already read are still freed by the
    // archive.
    ar.Adopt(nullptr, type);
    pending.types.push_back(type);
  }
  return pending;
}

void ModuleFactory::CommitProjectModuleInfos(PendingProjectTypes pending) {
  for (Module_Info* type : pending.types) {
    // Ownership passes to the registry here. Running this while the archive still owns the types,
    // or twice on the same list, would delete them twice.
    std::unique_ptr<Module_Info> record(type);
    Adopting(*type);
    if (Insert(record)) {
      type->SetRegistered(true);
    } else {
      // A kept-aside type is not marked registered, and FindInfo keeps returning the earlier type
      // of that id.
      projectTypes_.push_back(std::move(record));
    }
  }
}

void ModuleFactory::PruneProjectModuleInfos() {
  // Registered types are untouched, even those whose library is not loaded. Pointers to the erased
  // types become invalid.
  std::erase_if(projectTypes_,
                [](const std::unique_ptr<Module_Info>& type) { return !type->IsModuleLoaded(); });
}

}  // namespace quillon
