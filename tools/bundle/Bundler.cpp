/*
 * Stores a project inside a copy of a plug-in library as one scrambled resource. The variant that
 * takes a file only reads its bytes and passes them to the in-memory variant, so both go through
 * the same empty check, scrambling and write.
 */
#include "tools/bundle/Bundler.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/archive/ProjectScramble.h"
#include "platform/files/ResourceBlockWriter.h"

namespace quillon::tools {
namespace {

constexpr const char* kProjectResourceType = "QN1";
constexpr std::int32_t kProjectResourceId = 165;

}  // namespace

bool BundleProject(const std::filesystem::path& plugin, std::span<const std::uint8_t> project,
                   const std::filesystem::path& output, std::string& error) {
  if (project.empty()) {
    error = "the project is empty";
    return false;
  }
  platform::Resource resource{
      kProjectResourceType, kProjectResourceId, {project.begin(), project.end()}};
  // Scrambles the resource's own copy of the bytes; the caller's project stays as it was, so it
  // can be bundled again.
  ScrambleProject(resource.bytes);
  return platform::WriteFileWithResources(plugin, output, std::span(&resource, 1), error);
}

bool BundleProjectFile(const std::filesystem::path& plugin,
                       const std::filesystem::path& projectFile,
                       const std::filesystem::path& output, std::string& error) {
  std::ifstream in(projectFile, std::ios::binary);
  if (!in) {
    error = "cannot open the project " + projectFile.string();
    return false;
  }
  const std::vector<std::uint8_t> project{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
  // An empty file gets past this point with no bytes and is refused by BundleProject.
  if (in.bad()) {
    error = "cannot read the project " + projectFile.string();
    return false;
  }
  return BundleProject(plugin, project, output, error);
}

}  // namespace quillon::tools
