#pragma once
// One patch parameter of a module type, owned by the type's parameter map. Made at library load,
// from module XML and by the project loader (GUI thread); read-only afterwards.

#include <cstdint>
#include <string>

namespace quillon {

// Parameter flag: the parameter is stored with the patch memory.
inline constexpr std::int32_t kParameterPersistent = 0x1000000;
// The pin flags a parameter takes from the pin that describes it: ignores patch change (0x2),
// private parameter (0x20000), polyphonic (0x400000), polyphonic gate (0x800000).
inline constexpr std::uint32_t kParameterFlagsFromPin = 0xE20002;

struct ParameterDescription {
  std::int32_t id = 0;
  std::int32_t flags = kParameterPersistent;
  std::int32_t automation = -1;  // controller type in the top byte, number below; -1 none
  std::u16string name;
  std::u16string defaultText;
  std::u16string metadata;  // enum list of enum parameters, other metadata otherwise
  std::int32_t datatype = 0;
};

}  // namespace quillon
