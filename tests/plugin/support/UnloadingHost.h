#pragma once
// The unload host (UnloadHost.cpp) run on a bundle: a host that plays, opens the editor, takes a
// click and a box's answer on its main thread, unloads the plug-in and quits ("quit"), or loads
// it again first ("again"). Test thread only; $DISPLAY names the X server.

#include <filesystem>
#include <string>

namespace quillon::test {

// How it ended: "exit status N", "signal N (its name)", or "no end within 120 s" (then killed).
std::string UnloadHostEnd(const std::filesystem::path& bundle, const char* then);

}  // namespace quillon::test
