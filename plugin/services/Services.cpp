#include "plugin/services/Services.h"

#include "document/docob/RegistryModuleTypeLink.h"
#include "document/modules/IOlderSdkPanelPart.h"
#include "document/patchlink/IPatchManager.h"
#include "panel/build/ModuleViewBuilder.h"
#include "panel/controls/oldsdk/OlderSdkOwnerDrawn.h"
#include "panel/mappers/PatchMemPlugAutomation.h"
#include "patches/CPatchManager.h"
#include "patches/PlugAutomation.h"

namespace quillon {

void WireServices() {
  InstallRegistryModuleTypeLink();
  InstallPatchManagerFactory(&NewPatchManager);
  InstallPlugAutomation(&MakePatchMemPlugAutomation);
  SetModuleViewLink(&PanelModuleViewLink());
  InstallOlderSdkPanelPart(&MakeOlderSdkOwnerDrawn);
}

}  // namespace quillon
