#pragma once
// Module-type flags (the flags word of Module_Info; distinct from a DSP module's own flags).
// carried1, carried2 and carried8 are kept in tables and archives but acted on by nobody.

#include <cstdint>

#include "engine/module/FlagSet.h"

namespace quillon {

enum class ModuleFlag : std::int32_t {
  carried1 = 0x1,
  carried2 = 0x2,
  containerIo = 0x4,  // stands for its structure's pins
  carried8 = 0x8,
  voiceAllocator = 0x20,   // its structure becomes polyphonic
  ownDspContainer = 0x40,  // its structure is never flattened
  onPanel = 0x80,          // view kind 128
  onStructure = 0x100,     // view kind 256
  builtIn = 0x1000,
  noPanelFrame = 0x2000,
  showOnPanelSwitch = 0x4000,
};
template <>
inline constexpr bool kIsFlagSet<ModuleFlag> = true;
using ModuleFlags = FlagSet<ModuleFlag>;

}  // namespace quillon
