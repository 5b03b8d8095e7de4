#pragma once
// Instances of a bundle, each with its editor open in a host window of its own, side by side from
// the screen's left (a click lands where it is aimed), all idled by the test's thread as by a
// host's one GUI thread. Test thread only.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "tests/support/InProcessHost.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {

struct SideBySideEditor {
  InProcessHost host;
  std::unique_ptr<X11TestHost> x;  // its host window
};

// Loads and starts the instance and opens its editor in a window of `width` x `height`, the
// `index`th from the left. A failure fails the test; a server without XTest skips it: the caller
// looks (IsSkipped, HasFatalFailure).
void OpenSideBySide(SideBySideEditor& editor, const std::filesystem::path& bundle, int index,
                    std::int32_t width, std::int32_t height);

}  // namespace quillon::test
