/*
 * Reads lines of style settings into TextStyle records. ParseGlobalStyles cuts the text at line
 * ends, has SplitStyleLine break each line into tokens, and takes the first as key and the second
 * as value. A FONT_CATEGORY line opens a new style, which the lines after it change until the next
 * such line, so their order matters.
 */
#include "panel/skins/GlobalStyles.h"

#include <cctype>

#include "engine/text/TextTransforms.h"
#include "panel/skins/LayoutDescriptor.h"
#include "platform/text/TextCodec.h"

namespace quillon::skins {

namespace {

// The cast is needed because the C character functions are undefined for negative values, which
// bytes above 0x7F have where char is signed.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsQuote(char c) { return c == '"' || c == '\''; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
// The first letter in lower case; '\0' for a token that quotes nothing.
char First(std::string_view s) { return s.empty() ? '\0' : Lower(s.front()); }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// After '#', hex digits are shifted in up to the first other character: "#1Fz" gives 0x1F.
std::int32_t Colour(std::string_view value) {
  if (value.empty() || value.front() != '#') return DescriptorNumber(value);
  std::uint32_t colour = 0;
  for (char c : value.substr(1)) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) break;
    colour = colour << 4 | static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                          ? c - '0'
                                                          : Lower(c) - 'a' + 10);
  }
  return static_cast<std::int32_t>(colour);
}

// Words go by their first letter, numbers by range: 300 is light, 400 changes nothing, 700 is
// bold. Bits are only added, so a style can end up with both, and FontRequestFor then lets light
// win.
void ApplyWeight(std::string_view value, TextStyle& s) {
  const char first = First(value);
  if (first == 'b')
    s.flags |= kStyleBold;
  else if (first == 'l')
    s.flags |= kStyleLight;
  else if (const std::int32_t n = DescriptorNumber(value); n != 0 && n < 301)
    s.flags |= kStyleLight;
  else if (n > 550)
    s.flags |= kStyleBold;
}

// Takes the first listed name found in `families`, ignoring case, and stores it as spelt there;
// without a match the face stays as it was.
void ApplyFamily(const std::vector<std::string>& tokens,
                 const std::vector<std::u16string>& families, TextStyle& s) {
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    const std::u16string wanted = ToLower(platform::Cp1252ToUtf16(tokens[i]));
    for (const std::u16string& family : families)
      if (ToLower(family) == wanted) {
        s.face = family;
        return;
      }
  }
}

}  // namespace

// Quotes protect spaces and commas, and a token starting with ';' ends the line: font-family
// "DejaVu Sans", Arial ; x gives font-family, DejaVu Sans and Arial. An unclosed quote runs to the
// end of the line.
std::vector<std::string> SplitStyleLine(std::string_view line) {
  std::vector<std::string> tokens;
  line = Trim(line);
  while (!line.empty()) {
    std::size_t end = 0;
    if (IsQuote(line.front())) {
      const std::size_t close = line.find(line.front(), 1);
      end = close == std::string_view::npos ? line.size() : line.find_first_of(" ,", close);
    } else {
      end = line.find_first_of(" ,");
    }
    if (end == std::string_view::npos) end = line.size();
    std::string_view token = Trim(line.substr(0, end));
    if (!token.empty() && token.front() == ';') break;
    line.remove_prefix(std::min(end + 1, line.size()));
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (token.empty()) continue;
    if (IsQuote(token.front())) {
      token.remove_prefix(1);
      if (!token.empty() && IsQuote(token.back())) token.remove_suffix(1);
    }
    tokens.emplace_back(token);
  }
  return tokens;
}

std::vector<TextStyle> ParseGlobalStyles(std::string_view text,
                                         const std::vector<std::u16string>& families) {
  std::vector<TextStyle> styles;
  // Takes the settings found before the first FONT_CATEGORY line and is then dropped.
  TextStyle scratch;
  TextStyle* current = &scratch;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::vector<std::string> t = SplitStyleLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (t.size() < 2) continue;
    const std::string& key = t[0];
    const std::string& value = t[1];
    if (key == "FONT_CATEGORY") {
      styles.push_back(MakeTextStyle(ToLower(platform::Cp1252ToUtf16(value)), 0xFFFFFF));
      // push_back may move the elements, so the pointer has to be renewed right after it.
      current = &styles.back();
    } else if (key == "font-family") {
      ApplyFamily(t, families, *current);
    } else if (key == "font-size") {
      current->size = DescriptorNumber(value);
    } else if (key == "font-color") {
      current->colour = Colour(value);
    } else if (key == "background-color") {
      current->background = Colour(value);
      current->flags &= ~kStyleTransparent;
    } else if (key == "text-align") {
      if (First(value) == 'r') current->flags |= kStyleRight;
      if (First(value) == 'c') current->flags |= kStyleCentred;
    } else if (key == "text-decoration") {
      if (First(value) == 'u') current->flags |= kStyleUnderline;
    } else if (key == "font-style") {
      if (First(value) == 'i') current->flags |= kStyleItalic;
    } else if (key == "font-weight") {
      ApplyWeight(value, *current);
    }
  }
  return styles;
}

}  // namespace quillon::skins
