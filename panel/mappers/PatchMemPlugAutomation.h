#pragma once
// The plug automation of a patch manager on the panel side: the manager's own GUI patch
// automator, and a patch-memory mapper for each plug it connects. The start-up wiring installs
// this maker (InstallPlugAutomation). GUI thread only.

#include <memory>

#include "patches/PlugAutomation.h"

namespace quillon {

std::unique_ptr<IPlugAutomation> MakePatchMemPlugAutomation(CPatchManager& manager);

}  // namespace quillon
