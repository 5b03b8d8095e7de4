#pragma once
// How the engine finds module types by id without knowing the registry that holds them: the
// registry implements IModuleTypes, and the start-up wiring installs its process registry
// (WireServices, docs/services.md). Until then, and in a program linking the engine alone, there
// are no module types: every look-up answers null.
//
// Installation on the GUI thread before any graph is built; look-ups on the thread that builds
// the DSP graph.

#include <string_view>

namespace quillon {

class IModuleType;
class ug_base;

class IModuleTypes {
 public:
  // The registered type of that id; null for an unknown id.
  virtual IModuleType* FindModuleType(std::u16string_view id) = 0;

 protected:
  ~IModuleTypes() = default;
};

using ModuleTypesSource = IModuleTypes& (*)();

// The source in use (null removes it); answers the one it replaces.
ModuleTypesSource InstallModuleTypes(ModuleTypesSource source);
// The installed source's module types; null when none is installed.
IModuleTypes* ProcessModuleTypes();

// A new DSP module of the type of that id in `types` (the process's by default), its module type
// set; null for an unknown id or a type without a DSP side.
ug_base* CreateDspModuleById(std::u16string_view id, IModuleTypes* types = ProcessModuleTypes());

}  // namespace quillon
