#pragma once
// The body of the plug-in's exported entry (VSTPluginMain and main): asks the host's version,
// builds a QnVst and hands the host its record. Null when the host answers version 0 or the
// project could not be loaded. Process-wide set-up (WireServices, the document tree reader)
// runs once, before the first document is read. Host's GUI thread.

#include "platform/vst2/AEffect.h"
#include "plugin/project/HostStructure.h"

namespace quillon {

vst2::AEffect* CreatePlugin(vst2::audioMasterCallback host, ProjectTreeReader treeReader);

}  // namespace quillon
