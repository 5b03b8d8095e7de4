#pragma once
// Whether a project file would load and play in the plug-in, checked with the plug-in's own
// readers (header, embedded-file list, skins, the tree with its module types and wires) and the
// engine's own start on its graph (a feedback path leaves the engine stopped) without playing
// it, which of its module types make no DSP object in this build, and which plug-in files its
// "VST Plugin" modules name that it does not carry. The bundler runs it before it writes a
// plug-in, the offline host before it renders a bundle. One thread at a time (the loading file
// version is process-wide); shows no message box.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillon {

struct ProjectCheck {
  // Why the plug-in would refuse the project, or its engine stay stopped (the engine's message,
  // in one line); empty when it plays.
  std::string refusal;
  std::vector<std::u16string> typesNotBuilt;
  std::vector<std::u16string> pluginFilesMissing;
};

// `project` is the unscrambled project file.
ProjectCheck CheckProject(std::span<const std::uint8_t> project);

}  // namespace quillon
