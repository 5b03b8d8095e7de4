/*
 * Describes one module of an older-SDK library by loading the library and asking it, then makes
 * the module's DSP and GUI parts on request. Construction loads the library, reads the properties
 * and pins, and frees it again; later requests load it anew when it is not in memory. Reading the
 * pins and making a DSP object share CreateDspModule, which picks the wrapper by the export it
 * finds. A type read from an archive refuses to load, and a type with an unknown pin datatype
 * makes no DSP objects.
 */
#include "registry/Module_Info_Plugin.h"

#include <memory>

#include "engine/module/PinDatatype.h"
#include "engine/oldsdk/OlderSdkCallbacks.h"
#include "engine/oldsdk/ug_plugin2.h"
#include "engine/text/CodePages.h"
#include "platform/archive/ArchiveStrings.h"
#include "platform/archive/CArchive.h"
#include "platform/text/TextCodec.h"
#include "registry/RegistryNotices.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Module_Info_Plugin, Module_Info, 1)

namespace {

using namespace oldsdk;

// Older-SDK documents: CPlugin2 for libraries that export "makeModule", CPlugin for the rest.
constexpr char kPlugin[] = "CPlugin";
constexpr char kPlugin2[] = "CPlugin2";
constexpr DocumentFactory NewPluginDocument = &NewDocumentOf<kPlugin>;
constexpr DocumentFactory NewPlugin2Document = &NewDocumentOf<kPlugin2>;

// Why a type read from the project archive loads no library.
constexpr char kNotCarried[] = "the project does not carry this module library";

void ShowMissingExport(const char* exports, const std::u16string& path) {
  ShowRegistryError(u"Can't load Module. (doesn't export " + platform::Utf8ToUtf16(exports) +
                    u" function). (" + path + u").");
}

}  // namespace

Module_Info_Plugin::Module_Info_Plugin(std::u16string fullPath, std::u16string id,
                                       std::u16string subfolder, ModuleFlags flags,
                                       std::u16string text, std::int32_t moduleIndex)
    : Module_Info(std::move(id)),
      moduleIndex_(moduleIndex),
      libraryPath_(std::move(fullPath)),
      infoText_(std::move(text)) {
  // Flags and the document factory are set first because reading the properties may replace both:
  // the flags by the module's own, the factory once LoadLibrary sees the exports.
  SetFlags(flags | ModuleFlag::builtIn);
  SetDocumentFactory(NewPluginDocument);
  SetCategory(std::move(subfolder));
  ReadModuleProperties();
  library_.Free();
}

void Module_Info_Plugin::Serialize(platform::CArchive& ar) {
  Module_Info::Serialize(ar);
  ar >> moduleIndex_ >> sdkVersion_ >> dspFlags_;
  ArchiveReadWstring(ar, libraryPath_);
  fromArchive_ = true;
}

bool Module_Info_Plugin::LoadLibrary() {
  // fromArchive_ is tested first so that the project's path never reaches the loader.
  if (fromArchive_ || !library_.Load(platform::Utf16ToUtf8(libraryPath_))) {
    SetAvailable(false);
    // Every instance of the type asks again while the graph is built: the box shows once.
    if (!loadFailureShown_)
      ShowCantLoadModule(fromArchive_ ? std::string(kNotCarried) : library_.ErrorText(),
                         libraryPath_);
    loadFailureShown_ = true;
    return false;
  }
  loadFailureShown_ = false;
  SetAvailable(!refused_);
  SetDocumentFactory(library_.Symbol(kMakeModuleExport) ? NewPlugin2Document : NewPluginDocument);
  return true;
}

bool Module_Info_Plugin::ReloadLibrary() {
  library_.Free();
  return LoadLibrary();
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
  OlderSdkModuleProperties properties{};
  if (const auto get = library_.SymbolAs<GetModulePropertiesFunction>(kGetModulePropertiesExport)) {
    try {
      get(moduleIndex_, &properties);
    } catch (...) {
      properties = {};  // a throw from the library's code reads as no properties
    }
    SetName(AnsiToWstring(properties.name));
    sdkVersion_ = properties.sdkVersion;
  }
  // The old pins go first because the properties can be read again, and a second reading must
  // start from an empty list. When no wrapper can be made the type is left without pins.
  DeletePins();
  std::unique_ptr<ug_base> made(CreateDspModule());
  auto* wrapper = dynamic_cast<ug_plugin*>(made.get());
  if (!wrapper) return;
  const auto hasId = [&properties] { return properties.id && *properties.id; };
  // The record is filled by the export or, failing that, by the module itself; hasId captures it
  // by reference and so sees what this call wrote. With no id from either, the name and id are
  // asked for one by one.
  if (!hasId()) wrapper->Dispatch(kDspGetProperties, 0, 0, &properties);
  if (hasId())
    TakeProperties(properties);
  else
    TakeNameAndId(*wrapper);
  if (sdkVersion_ == 0)
    sdkVersion_ = static_cast<std::int32_t>(wrapper->Dispatch(kDspGetSdkVersion));
  ScanPins(made.release());
  CheckPinDatatypes();
}

// Stops at the first unknown datatype, which keeps it to one box. refused_ is never cleared, so a
// later successful load cannot make the type available again.
void Module_Info_Plugin::CheckPinDatatypes() {
  for (const auto& [index, pin] : Plugs()) {
    if (IsPinDatatype(pin->GetDatatype())) continue;
    refused_ = true;
    SetAvailable(false);
    ShowRegistryError(u"Can't load Module. (its pin " +
                      platform::Utf8ToUtf16(std::to_string(index)) + u" has the unknown datatype " +
                      platform::Utf8ToUtf16(std::to_string(pin->GetDatatype())) + u"). (" +
                      libraryPath_ + u").");
    return;
  }
}

void Module_Info_Plugin::TakeProperties(const OlderSdkModuleProperties& properties) {
  SetName(AnsiToWstring(properties.name));
  SetId(AnsiToWstring(properties.id));
  infoText_ = AnsiToWstring(properties.infoText);
  // Added, not replaced, so bits read before stay; a module flags value of zero likewise keeps the
  // flags the type already has.
  dspFlags_ |= properties.dspFlags;
  if (properties.moduleFlags != 0)
    SetFlags(ModuleFlags::FromBits(properties.moduleFlags) | ModuleFlag::builtIn);
}

void Module_Info_Plugin::TakeNameAndId(ug_plugin& wrapper) {
  char buffer[kNameBufferSize] = {};
  wrapper.Dispatch(kDspGetName, 0, 0, buffer);
  buffer[kNameBufferSize - 1] = '\0';  // the module may fill it to the end
  SetName(AnsiToWstring(buffer));
  wrapper.Dispatch(kDspGetId, 0, 0, buffer);
  buffer[kNameBufferSize - 1] = '\0';
  SetId(AnsiToWstring(buffer));
  infoText_ = Id();
}

// The makeModule export wins when a library has both. The wrapper is built before the call because
// its address is the host pointer handed to the module, which may call back while it is being
// made.
ug_base* Module_Info_Plugin::CreateDspModule() {
  if (const auto make = library_.SymbolAs<MakeModuleFunction>(kMakeModuleExport)) {
    auto wrapper = std::make_unique<ug_plugin2>();
    wrapper->SetModuleInfo(this);
    void* made = nullptr;
    try {
      made = make(moduleIndex_, kPartDsp, &HostCallback2, wrapper.get());
    } catch (...) {
      made = nullptr;
    }
    // Without the DSP magic the answer is not used as a descriptor, and the wrapper is deleted on
    // return.
    if (!HasMagic(made, kDspMagic)) return nullptr;
    wrapper->Attach(static_cast<DspDescriptor2*>(made));
    return wrapper.release();
  }
  if (const auto main = library_.SymbolAs<MainFunction>(kMainExport)) {
    auto wrapper = std::make_unique<ug_plugin>();
    wrapper->SetModuleInfo(this);
    void* made = CallMainFor(main, *wrapper);
    if (!HasMagic(made, kDspMagic)) return nullptr;
    auto* descriptor = static_cast<DspDescriptor1*>(made);
    descriptor->host = wrapper.get();
    wrapper->Attach(descriptor);
    return wrapper.release();
  }
  ShowMissingExport("'makeModule()' or 'MP_GetFactory()'", libraryPath_);
  return nullptr;
}

ug_base* Module_Info_Plugin::CreateDspObject() {
  if (refused_ || (!library_.IsLoaded() && !LoadLibrary())) return nullptr;
  ug_base* wrapper = CreateDspModule();
  // The type's DSP flags are added here and not in CreateDspModule, so the wrapper made for
  // reading pins goes without them.
  if (wrapper) wrapper->AddFlags(DspFlags::FromBits(static_cast<std::uint32_t>(dspFlags_)));
  return wrapper;
}

GuiDescriptor* Module_Info_Plugin::LoadGuiModule(void* host, Callback callback) {
  if (!library_.IsLoaded() && !LoadLibrary()) return nullptr;
  const auto make = library_.SymbolAs<MakeModuleFunction>(kMakeModuleExport);
  if (!make) {
    ShowMissingExport("'makeModule()'", libraryPath_);
    return nullptr;
  }
  void* made = nullptr;
  try {
    made = make(moduleIndex_, kPartGui, callback, host);
  } catch (...) {
    made = nullptr;
  }
  // An answer without the GUI magic gives null with no box.
  return HasMagic(made, kGuiMagic) ? static_cast<GuiDescriptor*>(made) : nullptr;
}

}  // namespace quillon
