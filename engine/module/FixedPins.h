#pragma once
// The pins every copy of a module has, first and in plug order: the DSP pins its class lists (a
// built-in type) or its module type describes, without GUI-only, plug-made or auto-duplicating
// pins. Modules read them by position; clones make them again from here.

#include <cstdint>
#include <functional>

namespace quillon {

class PinDescription;
class ug_base;

// visit(description, pin index, described by the module type) for each fixed pin, in order.
void ForEachFixedPin(ug_base& module,
                     const std::function<void(const PinDescription&, std::int32_t, bool)>& visit);

// Whether the module's class or type lists `pinIndex` as a pin that auto-duplicates (its copies
// are plugs the user added).
bool AutoDuplicatesPin(ug_base& module, std::int32_t pinIndex);

}  // namespace quillon
