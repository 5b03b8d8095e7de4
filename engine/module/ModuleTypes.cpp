/*
 * Keeps one process-wide function pointer to the source of module types and answers id look-ups
 * through it, passing null along at each step that finds nothing.
 */
#include "engine/module/ModuleTypes.h"

#include <utility>

#include "engine/module/IModuleType.h"

namespace quillon {
namespace {
ModuleTypesSource& Source() {
  // Being local to the function, the pointer is null-initialised before any caller can reach it.
  static ModuleTypesSource source = nullptr;
  return source;
}
}  // namespace

ModuleTypesSource InstallModuleTypes(ModuleTypesSource source) {
  return std::exchange(Source(), source);
}

IModuleTypes* ProcessModuleTypes() {
  const ModuleTypesSource source = Source();
  return source ? &source() : nullptr;
}

ug_base* CreateDspModuleById(std::u16string_view id, IModuleTypes* types) {
  IModuleType* type = types ? types->FindModuleType(id) : nullptr;
  return type ? type->CreateDspObject() : nullptr;
}

}  // namespace quillon
