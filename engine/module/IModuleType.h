#pragma once
// The module type as the DSP side sees it: its display name, its module-type flags, the
// descriptions of its DSP pins and patch parameters, and its DSP objects. The registry's module
// type record implements it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/module/ModuleFlags.h"

namespace quillon {

class PinDescription;
class ug_base;
struct ParameterDescription;

class IModuleType {
 public:
  virtual ~IModuleType() = default;
  virtual std::u16string GetNameText() = 0;
  virtual ModuleFlags GetModuleFlags() const = 0;
  // The description of the DSP pin of that pin index; null when there is none.
  virtual PinDescription* FindPlug(std::int32_t pinIndex) const = 0;
  // The n-th DSP pin description in pin-index order; null past the end.
  virtual PinDescription* PinAt(std::size_t n) const = 0;
  // The description of that patch parameter; null when there is none.
  virtual const ParameterDescription* FindParameter(std::int32_t parameterId) const = 0;
  // A new DSP object with this type as its module type; null without a DSP side.
  virtual ug_base* CreateDspObject() = 0;
};

}  // namespace quillon
