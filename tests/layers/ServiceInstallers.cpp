#include "tests/layers/ServiceInstallers.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace quillon::layers {
namespace {

namespace fs = std::filesystem;

constexpr char kServicesFile[] = "plugin/services/Services.cpp";

struct Token {
  std::string text;
  int line;
};
using Tokens = std::vector<Token>;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsIdentifier(std::string_view text) {
  return !text.empty() && !std::isdigit(static_cast<unsigned char>(text[0])) && IsWordChar(text[0]);
}

// Skips a literal from its opening quote at `i` to past its closing one, counting lines.
std::size_t SkipQuoted(std::string_view s, std::size_t i, int& line) {
  const char quote = s[i];
  for (++i; i < s.size() && s[i] != quote; ++i) {
    if (s[i] == '\\') ++i;
    if (i < s.size() && s[i] == '\n') ++line;
  }
  return i + 1;
}

// Skips a raw string from its `"` at `i` (R"delim( ... )delim") to past its end.
std::size_t SkipRaw(std::string_view s, std::size_t i, int& line) {
  const std::size_t open = s.find('(', i);
  if (open == std::string_view::npos) return s.size();
  const std::string close = ")" + std::string(s.substr(i + 1, open - i - 1)) + "\"";
  const std::size_t end = s.find(close, open);
  const std::size_t stop = end == std::string_view::npos ? s.size() : end + close.size();
  for (std::size_t k = i; k < stop; ++k) line += s[k] == '\n';
  return stop;
}

// The code's tokens: identifiers, numbers (as "0"), "::", "->", "&&" and single characters;
// comments and string and character literals dropped.
Tokens Tokenize(std::string_view s) {
  Tokens tokens;
  int line = 1;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (s.substr(i, 2) == "//") {
      i = s.find('\n', i);
      if (i == std::string_view::npos) i = s.size();
    } else if (s.substr(i, 2) == "/*") {
      const std::size_t end = s.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? s.size() : end + 2;
      for (std::size_t k = i; k < stop; ++k) line += s[k] == '\n';
      i = stop;
    } else if (c == '"' || c == '\'') {
      i = SkipQuoted(s, i, line);
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      // A number, digit separators and exponents included.
      for (++i; i < s.size() && (IsWordChar(s[i]) || s[i] == '.' || s[i] == '\'' ||
                                 ((s[i] == '+' || s[i] == '-') && std::strchr("eEpP", s[i - 1])));
           ++i) {
      }
      tokens.push_back({"0", line});
    } else if (IsWordChar(c)) {
      const std::size_t start = i;
      while (i < s.size() && IsWordChar(s[i])) ++i;
      const std::string_view word = s.substr(start, i - start);
      const bool prefix = word == "u8" || word == "u" || word == "U" || word == "L";
      const bool raw = word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
      if (i < s.size() && s[i] == '"' && raw) {
        i = SkipRaw(s, i, line);
      } else if (i < s.size() && (s[i] == '"' || s[i] == '\'') && prefix) {
        i = SkipQuoted(s, i, line);
      } else {
        tokens.push_back({std::string(word), line});
      }
    } else {
      const std::string_view two = s.substr(i, 2);
      const bool pair = two == "::" || two == "->" || two == "&&";
      tokens.push_back({std::string(s.substr(i, pair ? 2 : 1)), line});
      i += pair ? 2 : 1;
    }
  }
  return tokens;
}

// The first token of the qualified name whose last identifier is at `i` ("a::b::c").
std::size_t NameStart(const Tokens& t, std::size_t i) {
  std::size_t start = i;
  while (start >= 2 && t[start - 1].text == "::" && IsIdentifier(t[start - 2].text)) start -= 2;
  if (start >= 1 && t[start - 1].text == "::") --start;
  return start;
}

// The name as written, without a leading "::".
std::string QualifiedName(const Tokens& t, std::size_t i) {
  const std::size_t start = NameStart(t, i);
  std::string name;
  for (std::size_t k = t[start].text == "::" ? start + 1 : start; k <= i; ++k) name += t[k].text;
  return name;
}

std::string_view LastPart(std::string_view name) {
  const std::size_t colon = name.rfind("::");
  return colon == std::string_view::npos ? name : name.substr(colon + 2);
}

// Whether the qualified name ending at `i` is `installer`, possibly with namespaces before it.
bool Names(const Tokens& t, std::size_t i, const std::string& installer) {
  if (t[i].text != LastPart(installer)) return false;
  if (i + 1 < t.size() && t[i + 1].text == "::") return false;  // not the name's last part
  const std::string name = QualifiedName(t, i);
  return name == installer ||
         (name.size() > installer.size() + 2 && name.ends_with("::" + installer));
}

bool IsExpressionKeyword(std::string_view word) {
  static const std::set<std::string_view> keywords = {
      "return", "co_return", "co_yield", "co_await", "throw", "else",   "do",
      "case",   "sizeof",    "alignof",  "typeid",   "new",   "delete", "and",
      "or",     "not",       "xor",      "bitand",   "bitor", "compl"};
  return keywords.contains(word);
}

// Whether the name ending at `i` is declared or defined there: a type stands before it
// ("Result Name(", "const Link* Name(", "std::shared_ptr<T> Name("). Anything else uses it.
bool IsDeclared(const Tokens& t, std::size_t i) {
  const std::size_t start = NameStart(t, i);
  if (start == 0) return false;
  const std::string& before = t[start - 1].text;
  if (IsIdentifier(before)) return !IsExpressionKeyword(before);
  if (before == ">") return true;
  if ((before == "*" || before == "&") && start >= 2) {
    const std::string& type = t[start - 2].text;
    return (IsIdentifier(type) && !IsExpressionKeyword(type)) || type == ">" || type == "*";
  }
  return false;
}

// The index of the bracket that closes the one at `open`, or the end.
std::size_t Closing(const Tokens& t, std::size_t open, const char* opening, const char* closing) {
  int depth = 0;
  for (std::size_t k = open; k < t.size(); ++k) {
    depth += t[k].text == opening;
    depth -= t[k].text == closing;
    if (depth == 0) return k;
  }
  return t.size();
}

using Range = std::pair<std::size_t, std::size_t>;

// The body of the function defined by the declared name at `i`, or none.
std::optional<Range> DefinedBody(const Tokens& t, std::size_t i) {
  if (i + 1 >= t.size() || t[i + 1].text != "(") return std::nullopt;
  for (std::size_t k = Closing(t, i + 1, "(", ")") + 1; k < t.size(); ++k) {
    if (t[k].text == ";" || t[k].text == "=") return std::nullopt;
    if (t[k].text == "{") return Range{k, Closing(t, k, "{", "}")};
  }
  return std::nullopt;
}

// For each token, whether it stands inside a function's body (or a lambda's), rather than at
// namespace or class scope where only declarations and their initialisers are.
std::vector<bool> InFunctionBodies(const Tokens& t) {
  static const std::set<std::string_view> beforeBody = {
      ")", "]", "const", "noexcept", "final", "override", "mutable", "try", "else", "do"};
  std::vector<bool> inside(t.size());
  std::vector<bool> open;  // per open brace: a function body, or inside one
  for (std::size_t k = 0; k < t.size(); ++k) {
    const bool current = !open.empty() && open.back();
    inside[k] = current;
    if (t[k].text == "{") {
      open.push_back(current || (k > 0 && beforeBody.contains(t[k - 1].text)));
    } else if (t[k].text == "}" && !open.empty()) {
      open.pop_back();
    }
  }
  return inside;
}

// Named like an installer: Install... or Set...Link.
bool InstallerLike(std::string_view name) {
  const std::string_view last = LastPart(name);
  return last.starts_with("Install") || (last.starts_with("Set") && last.ends_with("Link"));
}

// The functions WireServices() calls, each at the start of a statement of its body.
std::set<std::string> WiredInstallers(const Tokens& t) {
  std::set<std::string> wired;
  for (std::size_t i = 0; i + 3 < t.size(); ++i) {
    if (t[i].text != "WireServices" || t[i + 1].text != "(" || t[i + 2].text != ")" ||
        t[i + 3].text != "{")
      continue;
    const std::size_t end = Closing(t, i + 3, "{", "}");
    for (std::size_t k = i + 4; k + 1 < end; ++k)
      if (IsIdentifier(t[k].text) && t[k + 1].text == "(" &&
          (t[NameStart(t, k) - 1].text == "{" || t[NameStart(t, k) - 1].text == ";"))
        wired.insert(QualifiedName(t, k));
  }
  return wired;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int CheckServiceInstallers(const fs::path& root, const std::vector<std::string>& files) {
  std::map<std::string, Tokens> tokens;
  for (const std::string& file : files) tokens[file] = Tokenize(ReadFile(root / file));
  std::set<std::string> installers = WiredInstallers(tokens[kServicesFile]);
  if (installers.empty()) {
    std::printf("%s: WireServices() calls no installer, so none could be checked\n", kServicesFile);
    return 1;
  }
  // An installer's own body may call the installer it wraps (and that one is an installer too).
  std::map<std::string, std::vector<Range>> bodies;
  for (bool grew = true; grew;) {
    grew = false;
    bodies.clear();
    for (const auto& [file, t] : tokens)
      for (std::size_t i = 0; i < t.size(); ++i)
        for (const std::string& installer : installers) {
          if (!Names(t, i, installer) || !IsDeclared(t, i)) continue;
          const std::optional<Range> body = DefinedBody(t, i);
          if (!body) continue;
          bodies[file].push_back(*body);
          for (std::size_t k = body->first; k < body->second; ++k)
            if (IsIdentifier(t[k].text) && k + 1 < t.size() && t[k + 1].text == "(" &&
                !IsDeclared(t, k) && InstallerLike(QualifiedName(t, k)))
              grew |= installers.insert(QualifiedName(t, k)).second;
        }
  }
  int uses = 0;
  for (const auto& [file, t] : tokens) {
    if (file == kServicesFile) continue;
    const std::vector<bool> inFunction = InFunctionBodies(t);
    for (std::size_t i = 0; i < t.size(); ++i)
      for (const std::string& installer : installers) {
        if (!Names(t, i, installer) || IsDeclared(t, i)) continue;
        bool wrapped = false;
        for (const Range& body : bodies[file]) wrapped |= i > body.first && i < body.second;
        if (wrapped) continue;
        if (inFunction[i]) {
          std::printf("%s:%d: %s installs a service outside WireServices() (%s)\n", file.c_str(),
                      t[i].line, installer.c_str(), kServicesFile);
        } else {
          std::printf(
              "%s:%d: a static initialiser installs a service (%s); wire it in "
              "WireServices()\n",
              file.c_str(), t[i].line, installer.c_str());
        }
        ++uses;
      }
  }
  return uses;
}

}  // namespace quillon::layers
