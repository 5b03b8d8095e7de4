#pragma once
// Whether a project file would load in the plug-in, checked with the plug-in's own readers
// (header, embedded-file list, skins, the tree with its module types and wires) without building
// or playing it, which of its module types make no DSP object in this build, and which plug-in
// files its "VST Plugin" modules name that it does not carry. The bundler runs it before it
// writes a plug-in. One thread at a time (the loading file version is process-wide); shows no
// message box.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillon {

struct ProjectCheck {
  std::string refusal;  // why the plug-in would refuse the project; empty when it loads
  std::vector<std::u16string> typesNotBuilt;
  std::vector<std::u16string> pluginFilesMissing;
};

// `project` is the unscrambled project file.
ProjectCheck CheckProject(std::span<const std::uint8_t> project);

}  // namespace quillon
