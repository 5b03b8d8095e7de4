#pragma once
// The module type of a newer-SDK module whose library file the project carries (written into the
// plug-in data folder at load). Described by the project archive, or by built-in module XML that
// names the file ("imbeddedFilename"). The library is loaded at the first request for an object
// and asked through its "MP_GetFactory" export; it is freed with the type.
//
// Only the last component of the stored file name is used: a name that would leave the data
// folder is refused with an error box, like a library that does not load, and the type becomes
// unavailable. Same threads as Module_Info.

#include <filesystem>
#include <string>

#include "platform/os/DynamicLibrary.h"
#include "registry/Module_Info3.h"

namespace quillon {

class Module_Info3 : public Module_Info3_base {
  QUILLON_DECLARE_DYNAMIC(Module_Info3)

 public:
  // The archive's form.
  Module_Info3();
  // A non-empty category is kept until the XML's replaces it.
  Module_Info3(std::u16string libraryFileName, std::u16string category);

  // Load only: the Module_Info record, then sdkFlags, graphics API, library file name,
  // hasGuiPart, hasDspPart.
  void Serialize(platform::CArchive& ar) override;

  // The folder the library file is looked for in; the plug-in data folder unless the registry
  // that holds the type says otherwise.
  void SetLibraryFolder(std::filesystem::path folder) { libraryFolder_ = std::move(folder); }
  const std::u16string& LibraryFileName() const { return libraryFileName_; }

  // The library's DSP part in a ug_plugin3; null (after an error box) when the library does not
  // load or its factory makes no DSP part.
  ug_base* CreateDspObject() override;
  // The library's GUI part for `host`; null (after an error box) when the library does not load
  // or its factory makes none.
  qnsdk::IMpUnknown* CreateGuiPart(qnsdk::IMpUnknown* host) override;
  // The GUI host of a type with a GUI part; else the placeholder for a type whose file is missing.
  CVisualOb* CreateGuiVisual() override;
  bool HasGuiClass(std::int32_t) override { return true; }
  bool IsModuleLoaded() override { return library_.IsLoaded(); }
  bool IsExternal() override { return true; }
  std::u16string GetHostExeName() override { return libraryFileName_; }

  // Loads the library when it is not loaded; false, with the error box and the type unavailable,
  // on failure.
  bool LoadLibrary();
  // Looked up once the library is loaded.
  qnsdk::MpPumpWindowsFunction WindowPump() override;

 private:
  // The library's factory with one reference, or null.
  qnsdk::IMpFactory* GetFactory();

  platform::DynamicLibrary library_;
  qnsdk::MpPumpWindowsFunction windowPump_ = nullptr;
  bool windowPumpLooked_ = false;
  std::u16string libraryFileName_;
  std::filesystem::path libraryFolder_;
};

}  // namespace quillon
