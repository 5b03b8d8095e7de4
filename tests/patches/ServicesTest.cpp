// The services the start-up wires (this program's main calls WireServices, as the plug-in does),
// and a stand-in lent for one test and put back, so that the tests after it see the wired one.

#include <gtest/gtest.h>

#include "document/docob/ModuleViewLink.h"
#include "document/patchlink/IPatchManager.h"
#include "document/structure/CContainer.h"
#include "panel/build/ModuleViewBuilder.h"
#include "panel/mappers/PatchMemPlugAutomation.h"
#include "patches/CPatchManager.h"
#include "patches/PlugAutomation.h"

namespace quillon::test {
namespace {

std::int32_t standInCalls = 0;

IPatchManager* StandInFactory(CContainer&) {
  ++standInCalls;
  return nullptr;
}

TEST(Services, TheStartUpWiresThePatchLayerAndThePanel) {
  CContainer structure;
  const std::unique_ptr<IPatchManager> made = MakePatchManager(structure);
  EXPECT_NE(dynamic_cast<CPatchManager*>(made.get()), nullptr);
  EXPECT_EQ(InstalledPlugAutomation(), &MakePatchMemPlugAutomation);
  EXPECT_EQ(GetModuleViewLink(), &PanelModuleViewLink());
}

TEST(Services, AStandInIsUsedWhileLentAndTheWiredFactoryComesBack) {
  CContainer structure;
  const PatchManagerFactory wired = InstallPatchManagerFactory(&StandInFactory);
  EXPECT_EQ(MakePatchManager(structure), nullptr);
  EXPECT_EQ(standInCalls, 1);
  EXPECT_EQ(InstallPatchManagerFactory(wired), &StandInFactory);
  const std::unique_ptr<IPatchManager> made = MakePatchManager(structure);
  EXPECT_NE(dynamic_cast<CPatchManager*>(made.get()), nullptr);
  EXPECT_EQ(standInCalls, 1);
}

}  // namespace
}  // namespace quillon::test
