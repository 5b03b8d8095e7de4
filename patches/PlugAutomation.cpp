#include "patches/PlugAutomation.h"

namespace quillon {
namespace {
constinit PlugAutomationMaker plugAutomationMaker = nullptr;
}  // namespace

void InstallPlugAutomation(PlugAutomationMaker maker) { plugAutomationMaker = maker; }
PlugAutomationMaker InstalledPlugAutomation() { return plugAutomationMaker; }

}  // namespace quillon
