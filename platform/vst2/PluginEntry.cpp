/*
 * Keeps C++ exceptions from crossing the plug-in library's C entry into the host.
 */
#include "platform/vst2/PluginEntry.h"

namespace quillon::vst2 {

AEffect* callPluginFactory(PluginEntryProc factory, audioMasterCallback host) noexcept {
  if (factory == nullptr) return nullptr;
  try {
    return factory(host);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace quillon::vst2
