#include "panel/mappers/PatchMemPlugAutomation.h"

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

}  // namespace

std::unique_ptr<IPlugAutomation> MakePatchMemPlugAutomation(CPatchManager& manager) {
  return std::make_unique<PatchMemPlugAutomation>(manager);
}

}  // namespace quillon
