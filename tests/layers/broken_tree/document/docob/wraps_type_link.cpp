// An installer that wraps another: the wrapped one may be called inside it, and nowhere else.
const ModuleTypeLink* InstallRegistryModuleTypeLink() {
  return SetModuleTypeLink(&RegistryModuleTypeLink());
}
