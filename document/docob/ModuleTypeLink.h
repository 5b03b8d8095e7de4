#pragma once
// What document objects need of the module registry: the archive class of module-type records,
// a module type's id and flags, and the registered type of an id. The registry installs one link
// at start-up; without it no module type can be read or resolved (references in the archive
// then fail as a bad class, ids resolve to none and flags read 0).
//
// A module type pointer may be null anywhere (an object from an old file, or one whose id is not
// registered); every user checks it. Install before any document is loaded; read on the GUI
// thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/module/ModuleFlags.h"

namespace quillon {

class Module_Info;

namespace platform {
class CArchive;
class CObject;
struct CRuntimeClass;
}  // namespace platform

class ModuleTypeLink {
 public:
  virtual ~ModuleTypeLink() = default;
  // The run-time class that module-type references in the project archive must have or derive
  // from ("Module_Info").
  virtual const platform::CRuntimeClass& ModuleInfoClass() const = 0;
  // The object read for such a reference as a module type; null when it is none.
  virtual Module_Info* AsModuleInfo(platform::CObject& object) const = 0;
  virtual std::u16string GetId(const Module_Info& type) const = 0;
  virtual ModuleFlags GetFlags(const Module_Info& type) const = 0;
  // The type registered under the id; null when none is.
  virtual Module_Info* FindInfo(std::u16string_view id) const = 0;
};

// The link in use; null removes it. The link must outlive its use. Answers the link it replaces.
const ModuleTypeLink* SetModuleTypeLink(const ModuleTypeLink* link);
const ModuleTypeLink* GetModuleTypeLink();

// One module-type reference from a loading archive: null for the null reference; an object that
// is not a module type, or no link installed, raises the archive's bad-class exception.
Module_Info* ReadModuleTypeReference(platform::CArchive& ar);
// The type registered under `type`'s id; null for a null type, an unknown id or no link.
Module_Info* ResolveModuleType(const Module_Info* type);
// The type's module flags; 0 for a null type or no link.
ModuleFlags ModuleTypeFlags(const Module_Info* type);

}  // namespace quillon
