#pragma once
// The module-type link over the real registry: module types are Module_Info objects and ids are
// looked up in the process's ModuleFactory. The plug-in installs it once at start-up, before any
// project is read; installing again changes nothing. GUI thread.

namespace quillon {

class ModuleTypeLink;

// The link (one per process).
const ModuleTypeLink& RegistryModuleTypeLink();
// Makes it the link in use; answers the link it replaces (SetModuleTypeLink).
const ModuleTypeLink* InstallRegistryModuleTypeLink();

}  // namespace quillon
