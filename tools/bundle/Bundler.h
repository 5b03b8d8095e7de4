#pragma once
// Makes a playable plug-in: a copy of the built plug-in library that carries a project as its
// resource "QN1" 165, scrambled as the plug-in reads it. The project is the unscrambled bytes
// the editor saves (header, then the document archive). Used by `./run bundle` and by tests.
// Any thread; no shared state.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace quillon::tools {

// Writes `output` as `plugin` plus `project`. False with the reason in `error` on failure; an
// existing `output` is then unchanged.
bool BundleProject(const std::filesystem::path& plugin, std::span<const std::uint8_t> project,
                   const std::filesystem::path& output, std::string& error);

// The same with the project read from a file.
bool BundleProjectFile(const std::filesystem::path& plugin,
                       const std::filesystem::path& projectFile,
                       const std::filesystem::path& output, std::string& error);

}  // namespace quillon::tools
