#pragma once
// Module types of the newer module SDK, described by module XML. Module_Info3_base reads a
// "Plugin" element: names, graphics API and polyphony attributes, the "Parameters" list and the
// "Audio" and "GUI" pin lists. Module_Info3_internal is such a type whose classes are compiled
// into the system (factories registered by module id); Module_Info3 is a type whose module
// library file the project carries (Module_Info3Library.h).
//
// Every XML report is a modal error box, and reading goes on. Same threads as Module_Info.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/sdk3/Sdk3Interfaces.h"
#include "registry/Module_Info.h"

class TiXmlElement;

namespace quillon {

class ug_plugin3;

// Graphics API codes.
inline constexpr std::int32_t kGraphicsNone = 0;
inline constexpr std::int32_t kGraphicsHwnd = 1;
inline constexpr std::int32_t kGraphicsComposited = 2;
inline constexpr std::int32_t kGraphicsWpfInternal = 4;
inline constexpr std::int32_t kGraphicsVstGui = 5;

// An id attribute that is empty or absent.
inline constexpr char16_t kBlankModuleId[] = u"<!!!BLANK-ID!!!>";

class Module_Info3_base : public Module_Info {
 public:
  // Built-in flag cleared, structure view set, CUG2 documents.
  Module_Info3_base();
  explicit Module_Info3_base(std::u16string id);

  // Applies the element's attributes (the id included), then its first "Parameters", "Audio" and
  // "GUI" children. Read again for a later element of the same id, attributes apply again and
  // parameters and pins are added; a pin list read before is refused with an error box.
  void ReadPluginXml(const TiXmlElement& plugin);

  std::int32_t GetSdkVersion() override { return 2; }
  std::int32_t GetGraphicsApi() override { return graphicsApi_; }
  // The file named in XML error reports.
  virtual std::u16string GetHostExeName() { return u"Quillon.exe"; }
  virtual std::u16string GetInfoText() { return u"SDK3 (internal). ID: " + GetUniqueId(); }

  // DSP module flags every DSP object of the type starts with.
  std::uint32_t SdkFlags() const { return sdkFlags_; }

  // A new GUI part of the module made for `host`, with one reference for the caller; null after
  // an error box naming the module id when the type's factory refuses (or the type has none).
  virtual qnsdk::IMpUnknown* CreateGuiPart(qnsdk::IMpUnknown* host);
  // The host of a new GUI part on the panel: the class registered as "ui_plugin3" for the
  // graphics kinds none and composited, as "ui_plugin3_hwnd" for the others; null for a type
  // without a GUI part, or while no such class is registered.
  CVisualOb* CreateGuiVisual() override;
  // The library's window pump (its MP_PumpWindows), or null: built-in types and libraries without
  // the export have none.
  virtual qnsdk::MpPumpWindowsFunction WindowPump() { return nullptr; }

 protected:
  // The fields after the Module_Info record that both archived kinds begin with.
  void ReadSdkFields(platform::CArchive& ar);
  // The wrapper with the audio interface of `part` as its module, this type and the DSP flags;
  // null (the wrapper deleted) when the part lacks the interface. Releases the caller's reference
  // to `part`.
  ug_base* WrapDspPart(std::unique_ptr<ug_plugin3> wrapper, qnsdk::IMpUnknown* part);

 private:
  void ApplyPluginAttributes(const TiXmlElement& plugin);
  void ReadGraphicsApi(const char* value);
  void ReadParameters(const TiXmlElement& list);
  void ReadPinList(const TiXmlElement& list, bool gui);
  void ReadPin(const TiXmlElement& pin, bool gui);
  void ShowPinError(std::int32_t pinId, std::u16string_view what);

 protected:
  void ShowGuiPartRefused();

 private:
  std::uint32_t sdkFlags_ = 0;
  std::int32_t graphicsApi_ = kGraphicsNone;
  bool audioListRead_ = false;
  bool guiListRead_ = false;
};

// An SDK3 object made without a host, for one instance kind.
using Sdk3KindFactory = qnsdk::IMpUnknown* (*)();
// An SDK3 object made for a host (the DSP or GUI part).
using Sdk3PartFactory = qnsdk::IMpUnknown* (*)(qnsdk::IMpUnknown* host);

class Module_Info3_internal : public Module_Info3_base {
  QUILLON_DECLARE_DYNAMIC(Module_Info3_internal)

 public:
  Module_Info3_internal() = default;
  explicit Module_Info3_internal(std::u16string id) : Module_Info3_base(std::move(id)) {}

  // Load only: the Module_Info record, then sdkFlags, graphics API, hasGuiPart, hasDspPart.
  void Serialize(platform::CArchive& ar) override;

  // 0 when added; -1 when the kind has a factory already (the old one stays).
  std::int32_t AddFactory(std::int32_t kind, Sdk3KindFactory factory);
  // Store the part's factory and mark the part present and the type available.
  using Module_Info::SetDspFactory;
  using Module_Info::SetGuiFactory;
  void SetDspFactory(Sdk3PartFactory factory);
  void SetGuiFactory(Sdk3PartFactory factory);

  // The kind's factory's object with a reference added; null without a factory.
  void* CreateSdkInstance(std::int32_t kind) override;
  // From the kind-0 factory, else from the DSP factory; null when neither gives an object with
  // the audio interface.
  ug_base* CreateDspObject() override;
  qnsdk::IMpUnknown* CreateGuiPart(qnsdk::IMpUnknown* host) override;

 private:
  Sdk3PartFactory dspPartFactory_ = nullptr;
  Sdk3PartFactory guiPartFactory_ = nullptr;
  std::map<std::int32_t, Sdk3KindFactory> kindFactories_;
};

}  // namespace quillon
