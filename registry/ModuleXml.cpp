// The registry's reading of module-description XML.
#include <tinyxml.h>

#include "engine/text/XmlText.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3.h"
#include "registry/RegistryNotices.h"

namespace quillon {

namespace {
constexpr char16_t kBlankId[] = u"<!!!BLANK-ID!!!>";
}

void ModuleFactory::RegisterXml(std::string_view text) {
  TiXmlDocument document;
  if (!ParseXmlText(document, text)) {
    ShowRegistryError(u"Module XML Error: [Quillon.exe]elements nest deeper than " +
                      WidenOrEmpty(std::to_string(kMaxXmlNesting).c_str()) + u" levels.");
    return;
  }
  if (document.Error()) {
    ShowRegistryError(u"Module XML Error: [Quillon.exe]" + WidenOrEmpty(document.ErrorDesc()) + u"." +
                      WidenOrEmpty(document.Value()));
    return;
  }
  const TiXmlElement* list = document.FirstChildElement("PluginList");
  if (!list) return;
  for (const TiXmlElement* plugin = list->FirstChildElement("Plugin"); plugin;
       plugin = plugin->NextSiblingElement("Plugin")) {
    const char* idText = plugin->Attribute("id");
    const std::u16string id = idText && *idText ? platform::Utf8ToUtf16(idText) : kBlankId;
    if (Module_Info* registered = FindInfo(id)) {
      auto* internal = dynamic_cast<Module_Info3_internal*>(registered);
      if (!internal) return;  // a type of another kind ends the list
      internal->ReadPluginXml(*plugin);
      continue;
    }
    // Library types ("imbeddedFilename") reach the registry from the project archive.
    if (const char* file = plugin->Attribute("imbeddedFilename"); file && *file) continue;
    auto made = std::make_unique<Module_Info3_internal>(id);
    made->ReadPluginXml(*plugin);
    std::unique_ptr<Module_Info> type = std::move(made);
    Insert(type);
  }
}

}  // namespace quillon
