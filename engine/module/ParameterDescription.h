#pragma once
// One patch parameter of a module type, owned by the type's parameter map. Made at library load,
// from module XML and by the project loader (GUI thread); read-only afterwards.

#include <cstdint>
#include <string>

#include "engine/module/FlagSet.h"

namespace quillon {

// Parameter flags. A parameter made for a pin takes the pin's bits of the same meaning
// (ParameterFlagsOfPin in PinDescription.h).
enum class ParameterFlag : std::int32_t {
  ignoreProgramChange = 0x2,  // one value per voice instead of one per program
  filename = 0x10,            // module XML "isFilename"
  isPrivate = 0x20000,        // not published to the host
  hostConnected = 0x200000,   // fed by a host control
  polyphonic = 0x400000,      // one value per voice
  polyphonicGate = 0x800000,
  persistent = 0x1000000,  // stored with the patch memory
};
template <>
inline constexpr bool kIsFlagSet<ParameterFlag> = true;
using ParameterFlags = FlagSet<ParameterFlag>;

struct ParameterDescription {
  std::int32_t id = 0;
  ParameterFlags flags = ParameterFlag::persistent;
  std::int32_t automation = -1;  // controller type in the top byte, number below; -1 none
  std::u16string name;
  std::u16string defaultText;
  std::u16string metadata;  // enum list of enum parameters, other metadata otherwise
  std::int32_t datatype = 0;
};

}  // namespace quillon
