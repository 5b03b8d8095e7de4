/*
 * Stores nothing itself: each call has an installer record a service, mostly by address.
 */
#include "plugin/services/Services.h"

#include "document/docob/RegistryModuleTypeLink.h"
#include "document/modules/IOlderSdkPanelPart.h"
#include "document/patchlink/IPatchManager.h"
#include "document/plugs/CPlug4.h"
#include "engine/module/ModuleTypes.h"
#include "panel/build/ModuleViewBuilder.h"
#include "panel/controls/oldsdk/OlderSdkOwnerDrawn.h"
#include "panel/mappers/PatchMemPlugAutomation.h"
#include "patches/CPatchManager.h"
#include "patches/PlugAutomation.h"
#include "registry/ModuleFactory.h"
#include "registry/PlugDocumentServices.h"

namespace quillon {

void WireServices() {
  InstallModuleTypes(&RegistryModuleTypes);
  // DocumentPlugServices and, below, PanelModuleViewLink are called at once and the address of
  // their result is handed on, so that object must outlive this call; the others pass the function
  // itself.
  PlugDocumentServices::Install(&DocumentPlugServices());
  InstallRegistryModuleTypeLink();
  InstallPatchManagerFactory(&NewPatchManager);
  InstallPlugAutomation(&MakePatchMemPlugAutomation);
  SetModuleViewLink(&PanelModuleViewLink());
  InstallOlderSdkPanelPart(&MakeOlderSdkOwnerDrawn);
}

}  // namespace quillon
