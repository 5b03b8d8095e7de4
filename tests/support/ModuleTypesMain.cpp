// The main of the test programs that link the registry but not the services: it installs the
// registry's module types for the engine (InstallModuleTypes), the one part of the plug-in's
// start-up wiring (WireServices) these programs can take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/module/ModuleTypes.h"
#include "registry/ModuleFactory.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  quillon::InstallModuleTypes(&quillon::RegistryModuleTypes);
  return RUN_ALL_TESTS();
}
