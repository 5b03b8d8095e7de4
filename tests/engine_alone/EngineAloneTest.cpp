// Without a registry linked the engine has no module types: look-ups and graph builds that ask
// for a module type answer null instead of failing, while the engine's own module classes still
// register their factories.
#include <gtest/gtest.h>

#include "engine/container/ug_container.h"
#include "engine/module/DspFactory.h"
#include "engine/module/ModuleTypes.h"

namespace quillon {
namespace {

TEST(EngineAlone, HasNoModuleTypesButKeepsItsClassesRegistrations) {
  EXPECT_EQ(ProcessModuleTypes(), nullptr);
  EXPECT_EQ(CreateDspModuleById(u"Float Adder2"), nullptr);
  EXPECT_NE(DspFactoryTable::Find(u"Float Adder2"), nullptr);
  EXPECT_NE(DspFactoryTable::Find(u"Container"), nullptr);
}

TEST(EngineAlone, AStructureMakesNoModulesWithoutTypes) {
  ug_container structure;
  EXPECT_EQ(structure.Registry(), nullptr);
  EXPECT_EQ(structure.CreateModule(u"Float Adder2"), nullptr);
  EXPECT_EQ(structure.CreateAdder(kDtAudio), nullptr);
}

}  // namespace
}  // namespace quillon
