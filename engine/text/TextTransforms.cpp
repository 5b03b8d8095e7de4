/*
 * Trims, changes case, replaces and removes characters in wide text, in place or on a returned
 * copy. Both case directions read one range table, ToLowerChar forwards and ToUpperChar backwards,
 * so a row added there affects both. MakeIdentifier chains the trimming and removal steps, and
 * their order matters.
 */
#include "engine/text/TextTransforms.h"

#include <algorithm>

namespace quillon {
namespace {

// Upper-case letters first..last map to lower case by adding delta; with `alternate` only every
// second code point (first, first + 2, ...) is an upper-case letter.
struct CaseRange {
  char16_t first;
  char16_t last;
  int delta;
  bool alternate;
};

// Rows split where the pattern breaks: 0x00D7 has no case, and upper-case letters sit on even
// values up to 0x0136 but on odd ones from 0x0139 to 0x0147. 0x0178 has its lower-case partner far
// below it: 376 - 121 = 255, which is 0x00FF.
constexpr CaseRange kCaseRanges[] = {
    {0x0041, 0x005A, 32, false}, {0x00C0, 0x00D6, 32, false},   {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012E, 1, true},   {0x0132, 0x0136, 1, true},     {0x0139, 0x0147, 1, true},
    {0x014A, 0x0176, 1, true},   {0x0178, 0x0178, -121, false}, {0x0179, 0x017D, 1, true},
    {0x0391, 0x03A1, 32, false}, {0x03A3, 0x03AB, 32, false},   {0x0400, 0x040F, 80, false},
    {0x0410, 0x042F, 32, false},
};

bool inRange(int c, int first, int last, bool alternate) {
  return c >= first && c <= last && (!alternate || (c - first) % 2 == 0);
}

template <typename Map>
std::u16string mapChars(std::u16string_view text, Map map) {
  std::u16string out(text);
  for (char16_t& c : out) c = map(c);
  return out;
}

void removeChars(std::u16string& text, std::u16string_view chars) {
  std::erase_if(text, [&](char16_t c) { return chars.find(c) != std::u16string_view::npos; });
}

}  // namespace

void TrimLeft(std::u16string& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), IsCSpace);
  text.erase(text.begin(), first);
}

void TrimRight(std::u16string& text) {
  const auto last = std::find_if_not(text.rbegin(), text.rend(), IsCSpace);
  // base() points just past the last character kept; on text that is all white space it equals
  // begin(), so everything goes.
  text.erase(last.base(), text.end());
}

void Trim(std::u16string& text) {
  TrimRight(text);
  TrimLeft(text);
}

char16_t ToLowerChar(char16_t c) {
  for (const auto& r : kCaseRanges)
    if (inRange(c, r.first, r.last, r.alternate)) return static_cast<char16_t>(c + r.delta);
  return c;
}

char16_t ToUpperChar(char16_t c) {
  // Shifting a range by its delta gives the lower-case letters: 0x0101 is at offset 0 of
  // 0x0101..0x012F, so it matches and becomes 0x0100.
  for (const auto& r : kCaseRanges)
    if (inRange(c, r.first + r.delta, r.last + r.delta, r.alternate))
      return static_cast<char16_t>(c - r.delta);
  return c;
}

std::u16string ToLower(std::u16string_view text) { return mapChars(text, ToLowerChar); }

std::u16string ToUpper(std::u16string_view text) { return mapChars(text, ToUpperChar); }

std::u16string TitleCase(std::u16string_view text) {
  std::u16string out(text);
  // Looking back at an already mapped character works because mapping leaves a blank unchanged.
  // Only a space starts a new word, not a tab or a hyphen.
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = (i == 0 || out[i - 1] == u' ') ? ToUpperChar(out[i]) : ToLowerChar(out[i]);
  return out;
}

void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement) {
  // An empty search is found at every position, so the loop below would never end.
  if (search.empty()) return;
  // Resuming after the inserted text keeps "a" -> "aa" from matching its own result. Neither view
  // may point into text, which changes while they are still in use.
  for (std::size_t at = text.find(search); at != std::u16string::npos;
       at = text.find(search, at + replacement.size())) {
    text.replace(at, search.size(), replacement);
  }
}

const char* NullToEmpty(const char* text) { return text ? text : ""; }

void SpacesToUnderscores(std::u16string& text) { ReplaceAll(text, u" ", u"_"); }

std::u16string RemoveSpaces(std::u16string_view text) {
  std::u16string out(text);
  removeChars(out, u" ");
  return out;
}

void MakeIdentifier(std::u16string& text) {
  // Trimming comes first, since a blank left at either end would turn into '_' below: " a-b! "
  // becomes "a-b!", then "a-b", then "a_b".
  Trim(text);
  removeChars(text, u"@!#$%&()*+,./:;<=>?[\\]^{|}~");
  std::replace_if(
      text.begin(), text.end(), [](char16_t c) { return c == u' ' || c == u'-'; }, u'_');
}

void RemoveQuotesAndBackslashes(std::u16string& text) { removeChars(text, u"\"\\"); }

}  // namespace quillon
