// A pointer to an installer, to call it later.
auto* const kInstall = &InstallPlugAutomation;
