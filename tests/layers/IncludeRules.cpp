// Checks every #include "folder/..." line of the tree against the layer rules below and names
// each file and line that breaks one. Usage: include_rules SOURCE_ROOT. Exit 0 when none does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Our top-level folders.
const std::vector<std::string> kFolders = {"platform", "engine", "registry", "document",
                                           "patches",  "plugin", "panel",    "modules",
                                           "hosting",  "tools",  "tests",    "bench"};

struct Rule {
  std::string folder;                  // files under this folder...
  std::vector<std::string> forbidden;  // ...include nothing from these
};

// One rule per folder: the table below with the two rules that span every folder merged in.
std::vector<Rule> Rules() {
  std::vector<Rule> table = {
      {"engine", {"registry", "document", "patches", "plugin", "panel", "modules"}},
      {"registry", {"document", "patches", "plugin", "panel", "modules"}},
      {"document", {"patches", "plugin"}},
      {"patches", {"plugin"}},
      {"modules", {"document", "registry", "patches", "plugin", "panel"}},
      {"hosting", {"tools", "tests", "bench"}},
      {"tools", {"tests", "bench"}},
  };
  std::vector<Rule> rules;
  for (const std::string& folder : kFolders) {
    Rule rule{folder, {}};
    for (const Rule& row : table)
      if (row.folder == folder) rule.forbidden = row.forbidden;
    // Only the plug-in itself and what builds or checks it include plugin/.
    if (folder != "plugin" && folder != "tools" && folder != "tests" && folder != "bench")
      rule.forbidden.push_back("plugin");
    // The operating-system layer stands on nothing of ours.
    if (folder == "platform")
      for (const std::string& other : kFolders)
        if (other != "platform") rule.forbidden.push_back(other);
    rules.push_back(rule);
  }
  return rules;
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" ||
         ext == ".inc";
}

// The top folder of an #include "folder/..." line, or empty. (A hand parse: <regex> alone took
// half a minute to compile on a busy machine.)
std::string IncludedFolder(std::string_view line) {
  auto skipBlanks = [&line] {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  };
  auto take = [&line](std::string_view word) {
    if (!line.starts_with(word)) return false;
    line.remove_prefix(word.size());
    return true;
  };
  skipBlanks();
  if (!take("#")) return {};
  skipBlanks();
  if (!take("include")) return {};
  skipBlanks();
  if (!take("\"")) return {};
  std::size_t n = 0;
  while (n < line.size() && (std::isalnum(static_cast<unsigned char>(line[n])) || line[n] == '_'))
    ++n;
  if (n == 0 || n >= line.size() || line[n] != '/') return {};
  return std::string(line.substr(0, n));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: include_rules SOURCE_ROOT\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::vector<Rule> rules = Rules();
  int broken = 0;
  std::size_t files = 0;
  for (const Rule& rule : rules) {
    const fs::path dir = root / rule.folder;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      ++files;
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string target = IncludedFolder(line);
        if (target.empty()) continue;
        if (std::find(rule.forbidden.begin(), rule.forbidden.end(), target) == rule.forbidden.end())
          continue;
        std::printf("%s:%d: %s/ may not include %s/: %s\n",
                    fs::relative(entry.path(), root).string().c_str(), number, rule.folder.c_str(),
                    target.c_str(), line.c_str());
        ++broken;
      }
    }
  }
  if (files == 0) {
    std::printf("no source files under %s\n", root.string().c_str());
    return 1;
  }
  return broken == 0 ? 0 : 1;
}
