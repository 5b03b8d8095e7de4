// The main of the test programs that link the document but not the services: it installs what
// the plug-in's start-up wiring (WireServices) installs below the patch layer, the registry's
// module types for the engine and the document's plug services for the registry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document/plugs/CPlug4.h"
#include "engine/module/ModuleTypes.h"
#include "registry/ModuleFactory.h"
#include "registry/PlugDocumentServices.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  quillon::InstallModuleTypes(&quillon::RegistryModuleTypes);
  quillon::PlugDocumentServices::Install(&quillon::DocumentPlugServices());
  return RUN_ALL_TESTS();
}
