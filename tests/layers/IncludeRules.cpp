// Checks every #include "folder/..." line of the tree against the intended order of the layers
// below and names each file and line that breaks it, and each source folder the order does not
// place. Two rules of the seams ride along: a service's installer is called only by
// WireServices() (docs/services.md; ServiceInstallers.h), and no MIDI status byte is written as a
// raw number outside engine/midi (its home, MidiStatus.h). Usage: include_rules SOURCE_ROOT.
// Exit 0 when nothing breaks them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "tests/layers/ServiceInstallers.h"

namespace fs = std::filesystem;

namespace {

// The intended order: each area and the areas it may include besides itself. The layers point
// one way, platform <- engine <- registry <- document <- patches <- plugin; the DSP modules stand
// on the engine alone and the panel beside them on the patches; hosting (the module SDKs and the
// VST 2 host) stands on both, and each of its parts is an area of its own. Only the plug-in's
// entry, the tools and the checks above them reach everything.
struct Area {
  std::string name;                  // a top folder, or "hosting/<part>"
  std::vector<std::string> allowed;  // what its files may include
};

const std::vector<std::string> kBelowPanel = {"platform", "engine", "registry", "document",
                                              "patches"};

std::vector<std::string> Plus(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

std::vector<Area> Areas() {
  const auto hosting = Plus(kBelowPanel, {"panel", "modules"});
  return {
      {"platform", {}},
      {"engine", {"platform"}},
      {"registry", {"platform", "engine"}},
      {"document", {"platform", "engine", "registry"}},
      {"patches", {"platform", "engine", "registry", "document"}},
      {"modules", {"platform", "engine"}},
      {"panel", kBelowPanel},
      {"hosting/vst2host", {"platform"}},
      {"hosting/sdk3", {"platform", "engine"}},
      {"hosting/sdk3gui", Plus(hosting, {"hosting/sdk3"})},
      {"hosting/vstplugin", Plus(hosting, {"hosting/vst2host"})},
      {"plugin", Plus(kBelowPanel, {"modules", "panel", "hosting"})},
      {"tools",
       {"platform", "engine", "registry", "document", "patches", "modules", "panel", "hosting",
        "plugin"}},
  };
}

// The area a path under the root belongs to ("hosting/sdk3" for "hosting/sdk3/x.h"), or empty.
std::string AreaOf(std::string_view path) {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return {};
  const std::string_view top = path.substr(0, slash);
  if (top != "hosting") return std::string(top);
  const std::size_t next = path.find('/', slash + 1);
  return next == std::string_view::npos ? std::string(top) : std::string(path.substr(0, next));
}

// Whether `from` may include `target`: its own area, an allowed area, or a part of an allowed
// folder ("hosting" allows every "hosting/<part>").
bool Allowed(const Area& from, const std::string& target) {
  if (target == from.name) return true;
  for (const std::string& allowed : from.allowed)
    if (target == allowed || target.starts_with(allowed + "/")) return true;
  return false;
}

bool IsSource(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c" ||
         ext == ".inc";
}

// The area of an #include "folder/..." line, or empty for an include of no folder of ours. (A
// hand parse: <regex> alone took half a minute to compile on a busy machine.)
std::string IncludedArea(std::string_view line) {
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
  const std::size_t end = line.find('"');
  if (end == std::string_view::npos) return {};
  const std::string_view path = line.substr(0, end);
  std::size_t n = 0;
  while (n < path.size() && (std::isalnum(static_cast<unsigned char>(path[n])) || path[n] == '_'))
    ++n;
  if (n == 0 || n >= path.size() || path[n] != '/') return {};
  return AreaOf(path);
}

// The line's code: string and character literals emptied, comments dropped (`inBlock` carries a
// /* comment over lines).
std::string CodeOf(std::string_view line, bool& inBlock) {
  std::string code;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (inBlock) {
      if (line.substr(i, 2) == "*/") {
        inBlock = false;
        ++i;
      }
      continue;
    }
    if (line.substr(i, 2) == "//") break;
    if (line.substr(i, 2) == "/*") {
      inBlock = true;
      ++i;
      continue;
    }
    const char c = line[i];
    if (c == '"' || c == '\'') {
      code += c;
      for (++i; i < line.size() && line[i] != c; ++i)
        if (line[i] == '\\') ++i;
      code += c;
      continue;
    }
    code += c;
  }
  return code;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The first raw MIDI status byte of the code (0x80 to 0xE0 by 0x10, 0xF0 to 0xFE: exactly two
// hex digits), or empty. Rows of six or more hex numbers are byte tables (interface ids), not
// messages.
std::string RawMidiStatus(std::string_view code) {
  std::vector<std::string_view> literals;
  for (std::size_t i = 0; i + 1 < code.size(); ++i) {
    if (code[i] != '0' || (code[i + 1] != 'x' && code[i + 1] != 'X')) continue;
    if (i > 0 && IsWordChar(code[i - 1])) continue;
    std::size_t end = i + 2;
    while (end < code.size() && IsWordChar(code[end])) ++end;
    literals.push_back(code.substr(i, end - i));
    i = end - 1;
  }
  if (literals.size() >= 6) return {};
  for (const std::string_view literal : literals) {
    if (literal.size() != 4) continue;
    const char high = static_cast<char>(std::toupper(static_cast<unsigned char>(literal[2])));
    const char low = static_cast<char>(std::toupper(static_cast<unsigned char>(literal[3])));
    const bool channelKind = std::strchr("89ABCDE", high) && low == '0';
    const bool system = high == 'F' && std::isxdigit(static_cast<unsigned char>(low)) && low != 'F';
    if (channelKind || system) return std::string(literal);
  }
  return {};
}

bool MentionsMidi(const fs::path& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text.find("midi") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: include_rules SOURCE_ROOT\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::vector<Area> areas = Areas();
  int broken = 0;
  std::vector<std::string> files;
  for (const std::string top : {"platform", "engine", "registry", "document", "patches", "modules",
                                "panel", "hosting", "plugin", "tools"}) {
    const fs::path dir = root / top;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::string file = fs::relative(entry.path(), root).string();
      files.push_back(file);
      const std::string own = AreaOf(file);
      const auto area =
          std::find_if(areas.begin(), areas.end(), [&](const Area& a) { return a.name == own; });
      if (area == areas.end()) {
        std::printf("%s: %s/ is not in the layer order\n", file.c_str(), own.c_str());
        ++broken;
        continue;
      }
      // Status bytes have their names where the file can include them; a file that cannot see
      // the engine (the platform, the VST 2 host) keeps its own.
      const bool checkMidi = !file.starts_with("engine/midi/") &&
                             (area->name == "engine" || Allowed(*area, "engine")) &&
                             MentionsMidi(entry.path());
      std::ifstream in(entry.path());
      std::string line;
      bool inBlock = false;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = CodeOf(line, inBlock);
        if (checkMidi) {
          const std::string status = RawMidiStatus(code);
          if (!status.empty()) {
            std::printf("%s:%d: raw MIDI status byte %s; name it (engine/midi/MidiStatus.h)\n",
                        file.c_str(), number, status.c_str());
            ++broken;
          }
        }
        const std::string target = IncludedArea(line);
        if (target.empty() || Allowed(*area, target)) continue;
        std::printf("%s:%d: %s/ may not include %s/: %s\n", file.c_str(), number,
                    area->name.c_str(), target.c_str(), line.c_str());
        ++broken;
      }
    }
  }
  if (files.empty()) {
    std::printf("no source files under %s\n", root.string().c_str());
    return 1;
  }
  broken += quillon::layers::CheckServiceInstallers(root, files);
  return broken == 0 ? 0 : 1;
}
