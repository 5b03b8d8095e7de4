// The exported entry of quillon.so.
#include "platform/vst2/PluginEntry.h"
#include "plugin/project/ContainerProject.h"
#include "plugin/vst/PluginMain.h"

namespace {

// Passes ReadContainerProject on as a function, uncalled, so CreatePlugin decides when the project
// is read.
quillon::vst2::AEffect* createQuillon(quillon::vst2::audioMasterCallback host) {
  return quillon::CreatePlugin(host, quillon::ReadContainerProject);
}

}  // namespace

QUILLON_VST2_EXPORT_ENTRY(createQuillon)
