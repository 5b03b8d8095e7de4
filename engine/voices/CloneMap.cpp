/*
 * Answers which clone stands for a module while clones are wired, with one plain lookup and two
 * fallbacks for modules without an entry.
 */
#include "engine/voices/CloneMap.h"

#include "engine/module/ug_base.h"

namespace quillon {

ug_base* CloneMap::Find(ug_base* module) const {
  const auto it = map_.find(module);
  return it == map_.end() ? nullptr : it->second;
}

ug_base* CloneMap::Lookup(ug_base* module) const {
  if (ug_base* clone = Find(module)) return clone;
  // Reads the module's flags, so a module without an entry must not be null.
  return (module->Flags() & DspFlag::perVoice) ? nullptr : module;
}

ug_base* CloneMap::LookupOrSelf(ug_base* module) const {
  ug_base* clone = Find(module);
  return clone ? clone : module;
}

}  // namespace quillon
