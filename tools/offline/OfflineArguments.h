#pragma once
// The offline host's command line, read and checked whole before any work starts: every flag's
// value must parse completely and lie in range, and the output must be a file that can be written.

#include <optional>
#include <string>
#include <vector>

#include "tools/offline/OfflineRender.h"

namespace quillon::tools {

struct OfflineCommand {
  RenderOptions options;
  std::filesystem::path output;
  std::vector<NoteSpec> notes;
  std::filesystem::path midiFile;  // empty: none
  bool help = false;               // --help: print OfflineHelp() and do nothing else
};

// What --help prints: the usage line and every flag with its unit and range.
const char* OfflineHelp();

// Null with `error` set to one line naming the first bad argument.
std::optional<OfflineCommand> ParseOfflineArguments(const std::vector<std::string>& args,
                                                    std::string& error);

// Whether a file could be written at `path` (its folder exists, it is not a folder itself), so
// that a long render does not end in "cannot write". Empty when it can; the reason otherwise.
std::string OutputProblem(const std::filesystem::path& path);

}  // namespace quillon::tools
