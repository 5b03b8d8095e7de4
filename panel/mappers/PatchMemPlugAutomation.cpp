// The plug automation of a patch manager on the panel side: the manager's own GUI patch
// automator, and a patch-memory mapper for each plug it connects. Installed when the panel
// library loads.
#include <memory>

#include "panel/mappers/control_mapper_sdk2_patchmem.h"
#include "panel/pins/GuiPatchAutomator.h"
#include "patches/CPatchManager.h"
#include "patches/PlugAutomation.h"

namespace quillon {
namespace {

class PatchMemPlugAutomation final : public IPlugAutomation {
 public:
  explicit PatchMemPlugAutomation(CPatchManager& manager) : automator_(manager) {}

  // The mapper lives on its own from here: it goes when the automator drops its pins.
  void Connect(generic_feature& plugValue, std::int32_t datatype, std::int32_t handle,
               std::int32_t field) override {
    CreatePatchMemMapper(datatype, plugValue, automator_, handle, field);
  }

 private:
  GuiPatchAutomator automator_;
};

std::unique_ptr<IPlugAutomation> Make(CPatchManager& manager) {
  return std::make_unique<PatchMemPlugAutomation>(manager);
}

[[maybe_unused]] const bool kInstalled = [] {
  InstallPlugAutomation(&Make);
  return true;
}();

}  // namespace
}  // namespace quillon
