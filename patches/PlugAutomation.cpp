/*
 * Holds the single maker in use; installing swaps it and returns the previous one, so a caller can
 * restore it.
 */
#include "patches/PlugAutomation.h"

#include <utility>

namespace quillon {
namespace {
constinit PlugAutomationMaker plugAutomationMaker = nullptr;
}  // namespace

PlugAutomationMaker InstallPlugAutomation(PlugAutomationMaker maker) {
  return std::exchange(plugAutomationMaker, maker);
}
PlugAutomationMaker InstalledPlugAutomation() { return plugAutomationMaker; }

}  // namespace quillon
