/*
 * Prepares the process for reading projects on the first call and does nothing on later ones, so a
 * fuzz target can call it for every input.
 */
#include "tests/fuzz/ProjectFuzzing.h"

#include <memory>
#include <optional>

#include "platform/gui/MessageBox.h"
#include "plugin/project/ContainerProject.h"
#include "plugin/services/Services.h"

namespace quillon::fuzz {
namespace {

class SilentBoxes final : public platform::MessageBoxSink {
 public:
  // An empty result gives no answer, so no box waits for a user.
  std::optional<int> Show(const platform::MessageBoxRequest&) override { return std::nullopt; }
};

}  // namespace

void SetUpProjectReading() {
  static const bool setUp = [] {
    WireServices();
    SetProjectTreeReader(ReadContainerProject);
    platform::InstallMessageBoxSink(std::make_shared<SilentBoxes>());
    return true;
  }();
  (void)setUp;
}

}  // namespace quillon::fuzz
