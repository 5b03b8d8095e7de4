/*
 * Builds the plug-in object for a host that reports a version, after one-time set-up.
 */
#include "plugin/vst/PluginMain.h"

#include <mutex>
#include <new>

#include "platform/vst2/Opcodes.h"
#include "plugin/services/Services.h"
#include "plugin/vst/QnVst.h"

namespace quillon {

vst2::AEffect* CreatePlugin(vst2::audioMasterCallback host, ProjectTreeReader treeReader) {
  if (host == nullptr || host(nullptr, vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
    return nullptr;
  static std::once_flag setUp;
  // Simultaneous first calls wait here until set-up is done; a later call's treeReader is ignored.
  std::call_once(setUp, [treeReader] {
    WireServices();
    SetProjectTreeReader(treeReader);
  });
  bool failed = false;
  auto* plugin = new (std::nothrow) QnVst(host, &failed);
  if (plugin == nullptr) return nullptr;
  // The constructor reports failure through the flag, so a half-built object must be deleted here.
  if (failed) {
    delete plugin;
    return nullptr;
  }
  return plugin->getAeffect();
}

}  // namespace quillon
