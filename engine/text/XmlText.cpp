#include "engine/text/XmlText.h"

#include <tinyxml.h>

#include <algorithm>
#include <string>

namespace quillon {
namespace {

// The parser takes a tag for an element when a letter, '_' or any byte from 0x7F up follows '<'.
bool StartsElementName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x7F || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Position just past `end` searched from `from`, or the text's end.
std::size_t Past(std::string_view text, std::size_t from, std::string_view end) {
  const std::size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

// From just after "<name": the position past the tag's '>' and whether it closed itself. Quotes
// count only where an attribute value starts (after '=' and blanks), as the parser reads them.
std::size_t PastElementTag(std::string_view text, std::size_t i, bool& selfClosing) {
  bool afterEquals = false;
  selfClosing = false;
  while (i < text.size()) {
    const char c = text[i];
    if (afterEquals && (c == '"' || c == '\'')) {
      const std::size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return text.size();
      i = close + 1;
      afterEquals = false;
      continue;
    }
    if (c == '>') {
      selfClosing = i > 0 && text[i - 1] == '/';
      return i + 1;
    }
    if (c == '=') {
      afterEquals = true;
    } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      afterEquals = false;
    }
    ++i;
  }
  return i;
}

}  // namespace

std::int32_t XmlNestingDepth(std::string_view text) {
  std::int32_t depth = 0;
  std::int32_t deepest = 0;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = Past(text, i + 4, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      i = Past(text, i + 9, "]]>");
    } else if (rest.starts_with("</")) {
      depth = std::max(depth - 1, 0);
      i = Past(text, i + 2, ">");
    } else if (rest.size() > 1 && StartsElementName(rest[1])) {
      bool selfClosing = false;
      i = PastElementTag(text, i + 1, selfClosing);
      deepest = std::max(deepest, depth + 1);
      if (!selfClosing) ++depth;
    } else {
      // Declarations and anything else the parser skips up to the next '>'.
      i = Past(text, i + 1, ">");
    }
  }
  return deepest;
}

bool ParseXmlText(TiXmlDocument& document, std::string_view text) {
  if (XmlNestingDepth(text) > kMaxXmlNesting) return false;
  // A sequence is at most four bytes: a lead byte just before the end lands on a spare zero.
  constexpr std::size_t kSpareZeros = 4;
  std::string padded(text.substr(0, text.find('\0')));
  padded.append(kSpareZeros, '\0');
  document.Parse(padded.c_str());
  return true;
}

}  // namespace quillon
