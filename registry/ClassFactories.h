#pragma once
// Document and GUI-visual classes of module types, by class name. The module-type tables name
// the class ("CContainer", "CUG2", "CMyBmpCtrl3"...); the class adds its factory with one
// self-registration line beside its code,
//
//   QUILLON_REGISTER_DOCUMENT_CLASS("CContainer", &NewContainer);
//   QUILLON_REGISTER_GUI_CLASS("CMyBmpCtrl3", &NewBmpCtrl3, &BmpCtrl3Pins);
//
// and the types of the tables find it by name when they make an object, so a class may register
// before or after the types that use it. Until a class registers, its types make no object. The
// GUI pins of a GUI module are read once, when the registry is made (first use, after static
// initialisation): a GUI class registers from a static initialiser.
//
// Header-only so that classes of every layer can register without linking the registry.
// Registrations run during static initialisation; look-ups on the GUI thread afterwards.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quillon {

class CDocOb;
class CVisualOb;
class Module_Info;
struct StaticPinRecord;

// Fills the static pin record of GUI pin `index`; false past the last pin.
using GuiModulePinFunction = bool (*)(std::int32_t index, StaticPinRecord& pin);
using DocumentFactory = CDocOb* (*)(Module_Info& type);
using GuiFactory = CVisualOb* (*)(Module_Info& type);

template <class Factory>
class NamedClassTable {
 public:
  // False, keeping the first, when the name has a factory already.
  static bool Register(std::string_view name, Factory factory) {
    return factory && Map().emplace(std::string(name), factory).second;
  }
  static Factory Find(std::string_view name) {
    const auto it = Map().find(name);
    return it == Map().end() ? Factory{} : it->second;
  }

 private:
  static std::map<std::string, Factory, std::less<>>& Map() {
    static std::map<std::string, Factory, std::less<>> map;
    return map;
  }
};

using DocumentClassTable = NamedClassTable<DocumentFactory>;
using GuiClassTable = NamedClassTable<GuiFactory>;
using GuiPinTable = NamedClassTable<GuiModulePinFunction>;

// A document factory that makes an object of the class registered as kClass; null while none is.
template <const char* kClass>
CDocOb* NewDocumentOf(Module_Info& type) {
  const DocumentFactory make = DocumentClassTable::Find(kClass);
  return make ? make(type) : nullptr;
}

}  // namespace quillon

#define QUILLON_CLASS_FACTORY_JOIN2_(a, b) a##b
#define QUILLON_CLASS_FACTORY_JOIN_(a, b) QUILLON_CLASS_FACTORY_JOIN2_(a, b)
#define QUILLON_REGISTER_DOCUMENT_CLASS(name, factory)                                           \
  [[maybe_unused]] static const bool QUILLON_CLASS_FACTORY_JOIN_(kDocumentClass_, __COUNTER__) = \
      ::quillon::DocumentClassTable::Register(name, factory)
#define QUILLON_REGISTER_GUI_CLASS(name, factory, pins)                                     \
  [[maybe_unused]] static const bool QUILLON_CLASS_FACTORY_JOIN_(kGuiClass_, __COUNTER__) = \
      ::quillon::GuiClassTable::Register(name, factory) &&                                  \
      ::quillon::GuiPinTable::Register(name, pins)
