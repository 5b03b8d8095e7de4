#pragma once
// A module type with a name and flags and no pin descriptions, for modules that tests place by
// hand (a setter, a probe).

#include <cstdint>
#include <string>
#include <utility>

#include "engine/module/IModuleType.h"

namespace quillon::test {

class NamedModuleType : public IModuleType {
 public:
  NamedModuleType(std::u16string name, ModuleFlags flags) : name_(std::move(name)), flags_(flags) {}
  std::u16string GetNameText() override { return name_; }
  ModuleFlags GetModuleFlags() const override { return flags_; }
  PinDescription* FindPlug(std::int32_t) const override { return nullptr; }
  PinDescription* PinAt(std::size_t) const override { return nullptr; }
  const ParameterDescription* FindParameter(std::int32_t) const override { return nullptr; }
  ug_base* CreateDspObject() override { return nullptr; }

 private:
  std::u16string name_;
  ModuleFlags flags_;
};

}  // namespace quillon::test
