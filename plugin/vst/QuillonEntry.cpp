// The exported entry of quillon.so.
#include "platform/vst2/PluginEntry.h"
#include "plugin/vst/PluginMain.h"

namespace {

quillon::vst2::AEffect* createQuillon(quillon::vst2::audioMasterCallback host) {
  // The document tree reader arrives with the document classes; until then no project loads.
  return quillon::CreatePlugin(host, nullptr);
}

}  // namespace

QUILLON_VST2_EXPORT_ENTRY(createQuillon)
