#pragma once
// The module types compiled into the system: the built-in types whose class is not written yet
// (ids, string ids, flags), the GUI module records with their pin records, the GUI modules, the
// built-in module XML, and the run-time classes the project archive names. Written DSP classes
// register their type, factory and pins beside their code (DspFactory.h), in the built-in or the
// DSP record form; document and GUI classes their factories (ClassFactories.h). A type whose
// class is not built has its flags and table pins and makes no object.
//
// RegisterBuiltinModules runs once, when the process registry is made (ModuleFactory::Instance).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "registry/ModuleRecords.h"

namespace quillon {

class ModuleFactory;

// A type of the built-in form (Module_Info's built-in constructor; 0x1000 is added to flags).
struct BuiltinModule {
  const char16_t* id;
  std::int32_t nameStringId;
  std::int32_t groupStringId;
  ModuleFlags flags;
};

// A GUI module: id, menu text, flags, GUI class.
struct BuiltinGuiModule {
  const char* id;
  const char16_t* menuText;
  ModuleFlags flags;
  const char* guiClass;
};

// A run-time class of the project archive, in registration order.
struct ArchiveClassName {
  const char* name;
  std::uint32_t schema;  // may carry platform::kVersionableSchema
};

// The table's types, then those of the module classes' registration lines (DspFactory.h).
std::vector<BuiltinModule> BuiltinModules();
// The DSP module records of the record-form registration lines, their pins from the classes'
// pin lists.
std::vector<DspModuleRecord> BuiltinDspModuleRecords();
// The record of one record-form line (made once per id; its texts live as long as the process).
DspModuleRecord RecordOfLine(std::u16string_view id, const DspFactoryTable::Entry& entry);
std::span<const GuiModuleRecord> BuiltinGuiModuleRecords();
std::span<const BuiltinGuiModule> BuiltinGuiModules();
std::string_view BuiltinModuleXml();
std::span<const ArchiveClassName> ArchiveClassNames();

// Registers the five kinds in order: built-in types, DSP records, GUI records, GUI modules, XML.
void RegisterBuiltinModules(ModuleFactory& registry);

}  // namespace quillon
