#pragma once
// Module types described by module XML. Module_Info3_base reads a "Plugin" element (names,
// graphics API, the "Audio" and "GUI" pin lists); Module_Info3_internal is such a type compiled
// into the system, registered from the built-in module XML.
//
// What is read here is what the built-in XML uses: the Plugin attributes id, name, category,
// helpUrl and graphicsApi, and pins with id, name, datatype, default and direction, directly or
// inside "Group" elements. Same threads as Module_Info.

#include <cstdint>
#include <string>

#include "registry/Module_Info.h"

class TiXmlElement;

namespace quillon {

// Graphics API codes.
inline constexpr std::int32_t kGraphicsNone = 0;
inline constexpr std::int32_t kGraphicsHwnd = 1;
inline constexpr std::int32_t kGraphicsComposited = 2;
inline constexpr std::int32_t kGraphicsWpfInternal = 4;
inline constexpr std::int32_t kGraphicsVstGui = 5;

class Module_Info3_base : public Module_Info {
 public:
  // Built-in flag cleared, structure view set, CUG2 documents.
  explicit Module_Info3_base(std::u16string id);

  // Applies the element's attributes and reads its first "Audio" and "GUI" lists. Read again for
  // a later element of the same id, a list read before is refused with an error box.
  void ReadPluginXml(const TiXmlElement& plugin);

  std::int32_t GetSdkVersion() override { return 2; }
  std::int32_t GetGraphicsApi() override { return graphicsApi_; }
  // The file named in XML error reports.
  virtual std::u16string GetHostExeName() { return u"Quillon.exe"; }

 private:
  void ReadGraphicsApi(const char* value);
  void ReadPinList(const TiXmlElement& list, bool gui);
  void ReadPin(const TiXmlElement& pin, bool gui);

  std::int32_t graphicsApi_ = kGraphicsNone;
  bool audioListRead_ = false;
  bool guiListRead_ = false;
};

class Module_Info3_internal : public Module_Info3_base {
  QUILLON_DECLARE_DYNAMIC(Module_Info3_internal)

 public:
  explicit Module_Info3_internal(std::u16string id) : Module_Info3_base(std::move(id)) {}
};

}  // namespace quillon
