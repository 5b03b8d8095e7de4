#include "registry/Module_Info_Plugin.h"

#include "platform/text/TextCodec.h"
#include "registry/RegistryNotices.h"

namespace quillon {

QUILLON_IMPLEMENT_DYNAMIC(Module_Info_Plugin, Module_Info)

namespace {

// Older-SDK documents: CPlugin2 for libraries that export "makeModule", CPlugin for the rest.
constexpr char kPlugin[] = "CPlugin";
constexpr char kPlugin2[] = "CPlugin2";
constexpr DocumentFactory NewPluginDocument = &NewDocumentOf<kPlugin>;
constexpr DocumentFactory NewPlugin2Document = &NewDocumentOf<kPlugin2>;

}  // namespace

Module_Info_Plugin::Module_Info_Plugin(std::u16string fullPath, std::u16string id,
                                       std::u16string subfolder, ModuleFlags flags,
                                       std::u16string text, std::int32_t moduleIndex)
    : Module_Info(std::move(id)),
      moduleIndex_(moduleIndex),
      libraryPath_(std::move(fullPath)),
      infoText_(std::move(text)) {
  SetFlags(flags | ModuleFlag::builtIn);
  SetDocumentFactory(NewPluginDocument);
  SetCategory(std::move(subfolder));
  ReadModuleProperties();
  library_.Free();
}

bool Module_Info_Plugin::LoadLibrary() {
  if (!library_.Load(platform::Utf16ToUtf8(libraryPath_))) {
    SetAvailable(false);
    ShowCantLoadModule(library_.ErrorText(), libraryPath_);
    return false;
  }
  SetAvailable(true);
  SetDocumentFactory(library_.Symbol("makeModule") ? NewPlugin2Document : NewPluginDocument);
  return true;
}

bool Module_Info_Plugin::CanCreate() {
  if (!library_.IsLoaded()) {
    if (!LoadLibrary()) return false;
    ReadModuleProperties();
  }
  return library_.IsLoaded();
}

void Module_Info_Plugin::ReadModuleProperties() {
  if (!library_.IsLoaded() && !LoadLibrary()) return;
  const auto get = library_.SymbolAs<GetModulePropertiesFunction>(kGetModulePropertiesExport);
  if (!get) return;
  OlderSdkModuleProperties properties{};
  try {
    get(moduleIndex_, &properties);
  } catch (...) {
    return;  // a throw from the library's code reads as no properties
  }
  SetName(WidenOrEmpty(properties.name));
  sdkVersion_ = properties.sdkVersion;
  if (!properties.id || !*properties.id) return;
  SetId(WidenOrEmpty(properties.id));
  infoText_ = WidenOrEmpty(properties.infoText);
  dspFlags_ |= properties.dspFlags;
  if (properties.moduleFlags != 0)
    SetFlags(ModuleFlags::FromBits(properties.moduleFlags) | ModuleFlag::builtIn);
}

}  // namespace quillon
