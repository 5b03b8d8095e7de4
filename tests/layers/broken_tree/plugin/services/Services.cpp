// The wiring the planted files are checked against: the installers are what it calls.
namespace quillon {

void WireServices() {
  InstallModuleTypes(&RegistryModuleTypes);
  InstallPatchManagerFactory(&NewPatchManager);
  InstallRegistryModuleTypeLink();
  InstallPlugAutomation(&MakePatchMemPlugAutomation);
  SetModuleViewLink(&PanelModuleViewLink());
}

}  // namespace quillon
