#include "registry/Module_Info_Plugin.h"

#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"

namespace quillon {

QUILLON_IMPLEMENT_DYNAMIC(Module_Info_Plugin, Module_Info)

namespace {

// Older-SDK documents: CPlugin2 for libraries that export "makeModule", CPlugin for the rest.
CDocOb* NewPluginDocument(Module_Info& type) {
  const DocumentFactory make = DocumentClassTable::Find("CPlugin");
  return make ? make(type) : nullptr;
}

CDocOb* NewPlugin2Document(Module_Info& type) {
  const DocumentFactory make = DocumentClassTable::Find("CPlugin2");
  return make ? make(type) : nullptr;
}

std::u16string Narrow(const char* text) { return platform::Utf8ToUtf16(text ? text : ""); }

}  // namespace

Module_Info_Plugin::Module_Info_Plugin(std::u16string fullPath, std::u16string id,
                                       std::u16string subfolder, std::int32_t flags,
                                       std::u16string text, std::int32_t moduleIndex)
    : Module_Info(std::move(id)),
      moduleIndex_(moduleIndex),
      libraryPath_(std::move(fullPath)),
      infoText_(std::move(text)) {
  SetFlags(flags | kModuleBuiltIn);
  SetDocumentFactory(&NewPluginDocument);
  SetCategory(std::move(subfolder));
  ReadModuleProperties();
  library_.Free();
}

bool Module_Info_Plugin::LoadLibrary() {
  if (!library_.Load(platform::Utf16ToUtf8(libraryPath_))) {
    SetAvailable(false);
    platform::MessageBox(u"Can't load Module:" + platform::Utf8ToUtf16(library_.ErrorText()) +
                             u". File: " + libraryPath_ + u".",
                         platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  SetAvailable(true);
  SetDocumentFactory(library_.Symbol("makeModule") ? &NewPlugin2Document : &NewPluginDocument);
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
  SetName(Narrow(properties.name));
  sdkVersion_ = properties.sdkVersion;
  if (!properties.id || !*properties.id) return;
  SetId(Narrow(properties.id));
  infoText_ = Narrow(properties.infoText);
  dspFlags_ |= properties.dspFlags;
  if (properties.moduleFlags != 0) SetFlags(properties.moduleFlags | kModuleBuiltIn);
}

}  // namespace quillon
