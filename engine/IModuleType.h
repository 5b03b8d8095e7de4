#pragma once
// The module type as the DSP side sees it: its display name and its module-type flags. The
// registry's module type record implements it.

#include <cstdint>
#include <string>

namespace quillon {

// Module-type flag of the structure's default setter: inputs it feeds have no real connection.
inline constexpr std::int32_t kModuleTypeDefaultSetter = 0x400000;

class IModuleType {
 public:
  virtual ~IModuleType() = default;
  virtual std::u16string GetNameText() = 0;
  virtual std::int32_t GetModuleFlags() const = 0;
};

}  // namespace quillon
