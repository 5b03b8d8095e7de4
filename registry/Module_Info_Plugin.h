#pragma once
// The module type of one module of an older-SDK module library (file extension qnp or qnm). It
// keeps the library's full path and the module's index inside it; made by ModuleFactory::
// LoadModuleFile, it reads the module's properties from the library ("getModuleProperties")
// and frees the library again.
//
// What the registry needs is built here: construction, the properties record, the library
// path, and the answers of the type's slots. The module's DSP wrapper and GUI part come with the
// hosting of external modules; until then CreateDspObject answers null. GUI thread.

#include <cstdint>
#include <string>

#include "engine/module/ModuleFlags.h"
#include "platform/os/DynamicLibrary.h"
#include "registry/Module_Info.h"

namespace quillon {

// The older SDK's module-properties record, pointers at their native width. Zeroed by the
// caller; "getModuleProperties" fills it and answers non-zero while the index names a module.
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

class Module_Info_Plugin : public Module_Info {
  QUILLON_DECLARE_DYNAMIC(Module_Info_Plugin)

 public:
  // Built-in flag added to `flags`; the subfolder becomes the category and `text` the file text;
  // then the properties are read and the library freed.
  Module_Info_Plugin(std::u16string fullPath, std::u16string id, std::u16string subfolder,
                     ModuleFlags flags, std::u16string text, std::int32_t moduleIndex);

  ug_base* CreateDspObject() override { return nullptr; }
  std::u16string GetFilePath() override { return infoText_; }
  std::int32_t GetSdkVersion() override { return 1; }
  // Loads the library when needed (reading the properties again); true while it is loaded.
  bool CanCreate() override;
  bool IsExternal() override { return true; }

  const std::u16string& LibraryPath() const { return libraryPath_; }
  std::int32_t ModuleIndex() const { return moduleIndex_; }
  std::int32_t DspFlags() const { return dspFlags_; }
  std::int32_t SdkVersionOfModule() const { return sdkVersion_; }

 private:
  // False, with the error box "Can't load Module:..." and the type unavailable, on failure.
  bool LoadLibrary();
  void ReadModuleProperties();

  std::int32_t moduleIndex_;
  std::u16string libraryPath_;
  platform::DynamicLibrary library_;
  std::int32_t dspFlags_ = 0;
  std::int32_t sdkVersion_ = 0;
  std::u16string infoText_;
};

}  // namespace quillon
