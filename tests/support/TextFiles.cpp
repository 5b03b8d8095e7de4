/*
 * Reads text through streams without reporting a failed open, so a caller cannot tell an absent
 * file from an empty one.
 */
#include "tests/support/TextFiles.h"

#include <fstream>
#include <sstream>

namespace quillon::test {

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quillon::test
