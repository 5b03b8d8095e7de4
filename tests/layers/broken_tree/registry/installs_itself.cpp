// A service installed from a static initialiser, not by WireServices().
[[maybe_unused]] const bool kInstalled =
    InstallModuleTypes([]() -> IModuleTypes& { return ModuleFactory::Instance(); });
