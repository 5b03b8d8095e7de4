#pragma once
// Instances of a bundle, each with its editor open in a host window of its own, side by side from
// the screen's left (a click lands where it is aimed), all idled by the test's thread as by a
// host's one GUI thread. Test thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/gfx/RectPoint.h"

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

// Real input: a click of the left button at a point of the editor's host window.
void ClickAt(SideBySideEditor& editor, platform::POINT point);
// The windows inside the editor's host window (the editor's, at any depth).
std::vector<unsigned long> EditorWindows(SideBySideEditor& editor);
// Whether the server's keyboard focus is in one of them.
bool HasKeys(SideBySideEditor& editor);

}  // namespace quillon::test
