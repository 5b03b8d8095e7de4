// quillon_bundle PLUGIN PROJECT OUT.so: writes OUT.so, a copy of PLUGIN carrying PROJECT, once
// PLUGIN has been found to be quillon.so and the plug-in's own loader and engine start have
// accepted PROJECT. Says which plug-in files its "VST Plugin" modules name but it does not carry,
// which module types of the project are not built yet and what it wrote; exits non-zero with the
// reason, writing nothing, when OUT.so is PLUGIN or PROJECT, PLUGIN is not quillon.so or the
// project is refused.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/text/TextCodec.h"
#include "plugin/project/ProjectCheck.h"
#include "tools/bundle/Bundler.h"
#include "tools/bundle/InputOverwrite.h"
#include "tools/bundle/PluginFileCheck.h"

namespace {

bool ReadFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::string Quoted(const std::vector<std::u16string>& ids) {
  std::string text;
  for (const std::u16string& id : ids)
    text += (text.empty() ? "\"" : ", \"") + quillon::platform::Utf16ToUtf8(id) + "\"";
  return text;
}

}  // namespace

constexpr const char* kHelp =
    "usage: quillon_bundle PLUGIN PROJECT OUT.so\n"
    "Writes OUT.so: a copy of PLUGIN (the quillon.so the build made) that carries PROJECT (a\n"
    "project file as the editor saves it). The project is first loaded by the plug-in's own\n"
    "loader, and its graph by the engine's own start: a project it refuses, one whose graph can\n"
    "never run (a feedback path, a polyphonic path between two MIDI-CVs), or a PLUGIN that is not\n"
    "quillon.so, is named with the reason and nothing is written; an existing OUT.so then stays\n"
    "as it was. OUT.so may not be PLUGIN or PROJECT (nor a link to either): that is refused too.\n"
    "Hosts find OUT.so where they look for VST 2 plug-ins (see README.md).\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc != 4) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  const std::filesystem::path plugin = argv[1], project = argv[2], output = argv[3];
  if (const std::string problem = quillon::tools::OutputIsAnInput(
          output, {{"the plug-in", plugin}, {"the project", project}});
      !problem.empty()) {
    std::fprintf(stderr, "quillon_bundle: %s, which writing it would lose: nothing is written\n",
                 problem.c_str());
    return 1;
  }
  if (const std::string problem = quillon::tools::NotQuillonPlugin(plugin); !problem.empty()) {
    std::fprintf(stderr, "quillon_bundle: %s is not quillon.so (%s): give the one the build made\n",
                 plugin.c_str(), problem.c_str());
    return 1;
  }
  std::vector<std::uint8_t> bytes;
  if (!ReadFile(project, bytes)) {
    std::fprintf(stderr, "quillon_bundle: cannot read the project %s\n", project.c_str());
    return 1;
  }
  const quillon::ProjectCheck check = quillon::CheckProject(bytes);
  if (!check.refusal.empty()) {
    std::fprintf(stderr, "quillon_bundle: %s is refused: %s\n", project.c_str(),
                 check.refusal.c_str());
    return 1;
  }
  if (!check.pluginFilesMissing.empty())
    std::printf(
        "Plug-in files the project names but does not carry (their modules stay silent): "
        "%s\n",
        Quoted(check.pluginFilesMissing).c_str());
  if (!check.typesNotBuilt.empty())
    std::printf("Module types not built yet (their modules stay silent): %s\n",
                Quoted(check.typesNotBuilt).c_str());
  std::string error;
  if (!quillon::tools::BundleProject(plugin, bytes, output, error)) {
    std::fprintf(stderr, "quillon_bundle: %s\n", error.c_str());
    return 1;
  }
  std::error_code ignored;
  std::printf("Wrote %s (%ju bytes)\n", output.c_str(),
              static_cast<std::uintmax_t>(std::filesystem::file_size(output, ignored)));
  return 0;
}
