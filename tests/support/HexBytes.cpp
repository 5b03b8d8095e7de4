/*
 * Turns hand-written hex text into bytes, from a string or a whole file. One index walks the text
 * once, each branch consuming a blank, a comment, a quoted run or a digit pair, and the rest
 * throws.
 */
#include "tests/support/HexBytes.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace quillon::test {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::vector<std::uint8_t> ParseHexBytes(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      // No escapes exist, so quoted bytes cannot hold a quote, while a '#' or line break inside is
      // copied as data.
      const std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) throw std::runtime_error("unterminated text in hex bytes");
      bytes.insert(bytes.end(), text.begin() + i + 1, text.begin() + end);
      i = end + 1;
    } else if (i + 1 < text.size() && HexDigit(c) >= 0 && HexDigit(text[i + 1]) >= 0 &&
               (i + 2 == text.size() || IsBlank(text[i + 2]))) {
      // Reached only when a blank or the end follows the pair, so 4F50 throws; 4F gives 4 * 16 +
      // 15 = 79.
      bytes.push_back(static_cast<std::uint8_t>(HexDigit(c) * 16 + HexDigit(text[i + 1])));
      i += 2;
    } else {
      throw std::runtime_error("bad hex bytes near: " + std::string(text.substr(i, 16)));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> ReadHexFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  std::stringstream text;
  text << file.rdbuf();
  return ParseHexBytes(text.str());
}

}  // namespace quillon::test
