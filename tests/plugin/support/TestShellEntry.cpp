// The entry of the test shell plug-in: quillon's plug-in object with the TestStructure reader in
// place of the document classes.
#include "platform/vst2/PluginEntry.h"
#include "plugin/vst/PluginMain.h"
#include "tests/plugin/support/TestStructure.h"

namespace {

quillon::vst2::AEffect* createTestShell(quillon::vst2::audioMasterCallback host) {
  return quillon::CreatePlugin(host, quillon::test::ReadTestProjectTree);
}

}  // namespace

QUILLON_VST2_EXPORT_ENTRY(createTestShell)
