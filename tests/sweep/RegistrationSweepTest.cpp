// Every class that registers itself from a static initialiser is found after an ordinary link:
// each built-in module type is there, each type with a DSP side makes its object by id, and each
// archive class of the built-in table that is written resolves by name.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/module/DspFactory.h"
#include "engine/module/ModuleTypes.h"
#include "engine/module/ModuleFlags.h"
#include "engine/module/ug_base.h"
#include "platform/archive/CObject.h"
#include "registry/BuiltinModuleTable.h"
#include "panel/visual/CVisualOb.h"
#include "registry/ClassFactories.h"
#include "registry/ModuleFactory.h"

namespace quillon::test {
namespace {

// The built-in module types: a written class carries its type's row in its registration line,
// the others stay in the table, so every one of them is there only if no line was dropped.
constexpr std::size_t kBuiltinTypeCount = 99;

// The engine's own module types, which every graph build asks for by id.
constexpr std::u16string_view kEngineModuleIds[] = {
    u"Container", u"Float Adder2",   u"Voice Combiner",
    u"IO Mod",    u"Feedback Delay", u"Feedback Delay - MIDI",
};

// Archive classes of the built-in table not written yet, or not yet readable from an archive.
// Take a name off this list when its class lands.
const std::set<std::string_view> kArchiveClassesToWrite = {
    "CUG_with_patches",
    "SkinInfo",
};

TEST(RegistrationSweep, EveryBuiltinModuleTypeIsRegistered) {
  std::size_t builtIn = 0;
  for (const auto& [id, type] : ModuleFactory::Instance().Types())
    builtIn += type->GetModuleFlags().Has(ModuleFlag::builtIn);
  EXPECT_EQ(builtIn, kBuiltinTypeCount);
}

TEST(RegistrationSweep, TheEnginesOwnModuleTypesMakeTheirObjectsById) {
  ModuleFactory::Instance();
  for (const std::u16string_view id : kEngineModuleIds) {
    std::unique_ptr<ug_base> made(CreateDspModuleById(id));
    EXPECT_NE(made, nullptr) << std::string(id.begin(), id.end()) << ": no DSP object";
  }
}

TEST(RegistrationSweep, EveryTypeWithADspSideMakesItsObjectByIdWithItsPins) {
  std::size_t made = 0;
  for (const auto& [id, type] : ModuleFactory::Instance().Types()) {
    if (!type->GetDspFactory()) continue;
    const std::string name(id.begin(), id.end());
    std::unique_ptr<ug_base> module(CreateDspModuleById(id));
    ASSERT_NE(module, nullptr) << name;
    EXPECT_EQ(module->ModuleInfo(), type.get()) << name;
    // A built-in class lists exactly the pins of its type's table.
    if (type->GetModuleFlags() & ModuleFlag::builtIn) {
      PinList pins;
      module->ListInterface(pins);
      EXPECT_EQ(pins.size(), type->Plugs().size()) << name;
    }
    ++made;
  }
  EXPECT_GE(made, std::size(kEngineModuleIds));
}

TEST(RegistrationSweep, EveryWrittenArchiveClassOfTheTableResolvesByName) {
  for (const ArchiveClassName& c : ArchiveClassNames()) {
    if (kArchiveClassesToWrite.contains(c.name)) {
      EXPECT_EQ(platform::CRuntimeClass::FromName(c.name), nullptr)
          << c.name << ": written now; take it off the list";
      continue;
    }
    const platform::CRuntimeClass* cls = platform::CRuntimeClass::FromName(c.name);
    ASSERT_NE(cls, nullptr) << c.name << ": not linked";
    EXPECT_EQ(cls->schema, c.schema) << c.name;
  }
}

// The GUI module "Container" makes its panel group by class name, found only when the panel's
// registration survives the link.
TEST(RegistrationSweep, TheContainerGuiModuleMakesItsPanelGroup) {
  Module_Info* type = ModuleFactory::Instance().FindInfo(u"Container");
  ASSERT_NE(type, nullptr);
  ASSERT_NE(type->GetGuiFactory(), nullptr);
  std::unique_ptr<CVisualOb> group(type->GetGuiFactory()(*type));
  EXPECT_NE(group, nullptr);
}

// The panel hosts that newer-SDK module types find by class name when they make a GUI, and the
// placeholder for a type whose library is missing.
TEST(RegistrationSweep, TheNewerSdkGuiHostsAreFoundByName) {
  for (const char* name : {"ui_plugin3", "ui_plugin3_hwnd", "qnm_gui_placeholder"})
    EXPECT_NE(GuiClassTable::Find(name), nullptr) << name;
}

}  // namespace
}  // namespace quillon::test
