#pragma once
// Prototype module -> its clone, filled while voices or whole structures are cloned and read when
// the clones are wired like their prototypes. Only looked up: wiring walks the modules in their
// own order. Graph build only (GUI thread, engine stopped).

#include <cstddef>
#include <map>

namespace quillon {

class ug_base;

class CloneMap {
 public:
  using Entries = std::map<ug_base*, ug_base*>;

  void Add(ug_base* prototype, ug_base* clone) { map_[prototype] = clone; }
  // The clone; for a module without one: null when that module is per-voice (its clone is still
  // to come or never comes), the module itself otherwise (one module shared by every voice).
  ug_base* Lookup(ug_base* module) const;
  // The clone, or the module itself.
  ug_base* LookupOrSelf(ug_base* module) const;
  // The clone, or null.
  ug_base* Find(ug_base* module) const;
  std::size_t size() const { return map_.size(); }

 private:
  Entries map_;
};

}  // namespace quillon
