#pragma once
// The module type of one module of an older-SDK module library (file extension qnp or qnm). It
// keeps the library's full path and the module's index inside it; made by ModuleFactory::
// LoadModuleFile, it reads the module's name, id, flags and pins from the library and frees the
// library again. It makes the module's DSP wrapper (engine/oldsdk: ug_plugin for libraries that
// export "main", ug_plugin2 for "makeModule") and opens its GUI part for the document (CPlugin2).
// The archive's form (a project's type list) reads index, SDK version, DSP flags and path.
//
// GUI thread, and the thread that builds the DSP graph.

#include <cstdint>
#include <string>

#include "engine/module/ModuleFlags.h"
#include "engine/oldsdk/OlderSdk.h"
#include "engine/oldsdk/ug_plugin.h"
#include "platform/os/DynamicLibrary.h"
#include "registry/Module_Info.h"

namespace quillon {

// The older SDK's module-properties record, pointers at their native width. Zeroed by the
// caller; "getModuleProperties" and dispatcher opcode 9 fill it.
struct OlderSdkModuleProperties {
  const char* name;
  const char* id;
  const char* infoText;
  std::int32_t dspFlags;     // added to the type's DSP flags
  std::int32_t moduleFlags;  // non-zero: replaces the module flags, keeping 0x1000
  std::int32_t sdkVersion;
};
using GetModulePropertiesFunction = std::int32_t (*)(std::int32_t moduleIndex,
                                                     OlderSdkModuleProperties* properties);
inline constexpr char kGetModulePropertiesExport[] = "getModuleProperties";

class Module_Info_Plugin : public Module_Info, public IOlderSdkModuleType {
  QUILLON_DECLARE_DYNAMIC(Module_Info_Plugin)

 public:
  // The archive's form: index -1, no library.
  Module_Info_Plugin() = default;
  // Built-in flag added to `flags`; the subfolder becomes the category and `text` the file text;
  // then the properties are read and the library freed.
  Module_Info_Plugin(std::u16string fullPath, std::u16string id, std::u16string subfolder,
                     ModuleFlags flags, std::u16string text, std::int32_t moduleIndex);

  // Module_Info's record, then int32 index, SDK version, DSP flags and the wide library path.
  // Such a type stands for a library the project does not carry: it loads nothing from the path
  // the project names (any file on the machine) and stays unavailable.
  void Serialize(platform::CArchive& ar) override;

  // The library loaded when needed, a wrapper with the type's DSP flags; null when the library
  // or the module refuses.
  ug_base* CreateDspObject() override;
  std::u16string GetFilePath() override { return infoText_; }
  std::int32_t GetSdkVersion() override { return 1; }
  std::int32_t GetGraphicsApi() override { return 0; }
  bool HasGuiClass(std::int32_t) override { return false; }
  // Loads the library when needed (reading the properties again); true while it is loaded.
  bool CanCreate() override;
  bool IsModuleLoaded() override { return false; }
  bool IsExternal() override { return true; }

  // A wrapper of the module with its descriptor (this type as its module type): "makeModule"
  // (second generation) or "main" (first, under the module lock). Null, without a box, for a
  // refused module; null with the export error box when the library has neither export.
  ug_base* CreateDspModule() override;
  std::u16string OlderSdkModuleId() const override { return Id(); }

  // The GUI part's descriptor, made by "makeModule" with `callback` and `host`; null (after the
  // error box when the library lacks "makeModule") when there is none.
  oldsdk::GuiDescriptor* LoadGuiModule(void* host, oldsdk::Callback callback);

  void FreeLibrary() { library_.Free(); }
  bool ReloadLibrary();

  const std::u16string& LibraryPath() const { return libraryPath_; }
  std::int32_t ModuleIndex() const { return moduleIndex_; }
  std::int32_t DspFlags() const { return dspFlags_; }
  std::int32_t SdkVersionOfModule() const { return sdkVersion_; }

 private:
  // False, with the error box "Can't load Module:..." and the type unavailable, on failure.
  bool LoadLibrary();
  void ReadModuleProperties();
  // Name, id, info text and flags from a record whose id is set.
  void TakeProperties(const OlderSdkModuleProperties& properties);
  // Name and id from dispatcher opcodes 5 and 4 into one 256-byte buffer.
  void TakeNameAndId(ug_plugin& wrapper);

  // Refuses the type (unavailable, one box) when a listed pin has no known datatype.
  void CheckPinDatatypes();

  std::int32_t moduleIndex_ = -1;
  std::u16string libraryPath_;
  platform::DynamicLibrary library_;
  std::int32_t dspFlags_ = 0;
  std::int32_t sdkVersion_ = 0;
  std::u16string infoText_;
  bool refused_ = false;           // a pin the host cannot hold: no DSP objects
  bool fromArchive_ = false;       // its path is the project's text: never loaded
  bool loadFailureShown_ = false;  // until a load succeeds, a failed load is told once
};

}  // namespace quillon
