// The registry's reading of module-description XML and the factories of newer-SDK modules
// compiled into the system.
#include <tinyxml.h>

#include "engine/text/XmlText.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info3Library.h"
#include "registry/RegistryNotices.h"

namespace quillon {

namespace {

// The types a text makes, kept out of the registry until the whole text has been read.
class PendingXmlTypes {
 public:
  // Searches by the id each type reports. RegisterXml needs this beside FindInfo, which cannot see
  // the types of the current text until they are inserted.
  Module_Info* Find(std::u16string_view id) const {
    for (const auto& type : types_)
      if (type->GetUniqueId() == id) return type.get();
    return nullptr;
  }
  void Add(std::unique_ptr<Module_Info> type) { types_.push_back(std::move(type)); }
  std::vector<std::unique_ptr<Module_Info>>& Types() { return types_; }

 private:
  std::vector<std::unique_ptr<Module_Info>> types_;
};

// A non-empty imbeddedFilename selects the library kind, so an element with id "A" and file
// "a.dll" becomes a Module_Info3, and without the file a Module_Info3_internal. The library kind
// is built without an id and gets it from ReadPluginXml.
std::unique_ptr<Module_Info3_base> NewXmlType(const TiXmlElement& plugin,
                                              const std::u16string& id) {
  if (const char* file = plugin.Attribute("imbeddedFilename"); file && *file)
    return std::make_unique<Module_Info3>(WidenOrEmpty(file), std::u16string());
  return std::make_unique<Module_Info3_internal>(id);
}

}  // namespace

// Nothing is registered when the text fails to parse. After that, an element for an internal type
// already in the registry changes that type at once, while new types wait in `pending` until the
// loop ends.
void ModuleFactory::RegisterXml(std::string_view text) {
  TiXmlDocument document;
  if (!ParseXmlText(document, text)) {
    ShowRegistryError(u"Module XML Error: [Quillon.exe]elements nest deeper than " +
                      WidenOrEmpty(std::to_string(kMaxXmlNesting).c_str()) + u" levels.");
    return;
  }
  if (document.Error()) {
    ShowRegistryError(u"Module XML Error: [Quillon.exe]" + WidenOrEmpty(document.ErrorDesc()) +
                      u"." + WidenOrEmpty(document.Value()));
    return;
  }
  const TiXmlElement* list = document.FirstChildElement("PluginList");
  if (!list) return;
  PendingXmlTypes pending;
  for (const TiXmlElement* plugin = list->FirstChildElement("Plugin"); plugin;
       plugin = plugin->NextSiblingElement("Plugin")) {
    const char* idText = plugin->Attribute("id");
    // Elements with an absent or empty id all look up the same blank id.
    const std::u16string id = idText && *idText ? WidenOrEmpty(idText) : kBlankModuleId;
    Module_Info* known = FindInfo(id);
    if (!known) known = pending.Find(id);
    if (known) {
      // Only internal types accept a further element. With elements A, A, B, B, C, where A is
      // internal and B names a library file, the second A merges into the first and the second B
      // stops the loop. C is not read, yet A and B are still inserted below.
      auto* internal = dynamic_cast<Module_Info3_internal*>(known);
      if (!internal) break;  // a type of another kind ends the list
      internal->ReadPluginXml(*plugin);
      continue;
    }
    std::unique_ptr<Module_Info3_base> made = NewXmlType(*plugin, id);
    made->ReadPluginXml(*plugin);
    // Added after ReadPluginXml, so that Find compares the id the element gave.
    pending.Add(std::move(made));
  }
  for (std::unique_ptr<Module_Info>& type : pending.Types()) {
    // Must come before Insert, which may move the type out of the pointer.
    Adopting(*type);
    Insert(type);  // a taken id keeps its type, without a message
  }
}

// With no folder set, a library type keeps the data folder its constructor chose.
void ModuleFactory::Adopting(Module_Info& type) const {
  if (auto* library = dynamic_cast<Module_Info3*>(&type); library && !libraryFolder_.empty())
    library->SetLibraryFolder(libraryFolder_);
}

// Finds or makes the type, so factories may be registered before the XML is read: RegisterXml then
// finds this record and adds to it. Null when the id belongs to another kind.
Module_Info3_internal* ModuleFactory::InternalSdkType(std::u16string_view id) {
  if (Module_Info* type = FindInfo(id)) return dynamic_cast<Module_Info3_internal*>(type);
  auto made = std::make_unique<Module_Info3_internal>(std::u16string(id));
  Module_Info3_internal* type = made.get();
  // Insert takes a reference to a base-class owner, so a variable of exactly that type is needed.
  // The plain pointer is handed out only if Insert succeeds.
  std::unique_ptr<Module_Info> record = std::move(made);
  return Insert(record) ? type : nullptr;
}

// -1 has two causes: the id belongs to another kind of type, or this kind already has a factory.
std::int32_t ModuleFactory::RegisterSdkFactory(std::int32_t kind, std::u16string_view id,
                                               Sdk3KindFactory factory) {
  Module_Info3_internal* type = InternalSdkType(id);
  return type ? type->AddFactory(kind, factory) : -1;
}

// Unlike RegisterSdkFactory, a second call for the same id replaces the factory and returns 0.
std::int32_t ModuleFactory::RegisterSdkDspFactory(std::u16string_view id, Sdk3PartFactory factory) {
  Module_Info3_internal* type = InternalSdkType(id);
  if (!type) return -1;
  type->SetDspFactory(factory);
  return 0;
}

std::int32_t ModuleFactory::RegisterSdkGuiFactory(std::u16string_view id, Sdk3PartFactory factory) {
  Module_Info3_internal* type = InternalSdkType(id);
  if (!type) return -1;
  type->SetGuiFactory(factory);
  return 0;
}

}  // namespace quillon
