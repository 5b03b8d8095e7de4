/*
 * Converts between the parameter text and its path and channel entries. SplitParameterText first
 * looks for an exactly formatted table at the end, then for a long enough tail after the first
 * comma. ParseChannelTable reads either kind by comma and column, and FormatChannelTable writes
 * the exact form that the first test recognises.
 */
#include "panel/controls/soundfont/SoundFontChannelTable.h"

#include <cstdio>
#include <string_view>

namespace quillon {
namespace {

constexpr std::size_t kEntryLength = 12;
constexpr std::size_t kLongTable = 128;

// The decimal number in the characters (spaces and a sign before the digits); 0 without digits.
std::int32_t Number(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  const bool negative = i < text.size() && text[i] == u'-';
  if (negative) ++i;
  std::int32_t value = 0;
  // The bound stops the number below 1000000, so a long run of digits cannot overflow.
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000; ++i)
    value = value * 10 + (text[i] - u'0');
  return negative ? -value : value;
}

// Checks only the length and the separators, not the digits. In "  0   5   1," the spaces stand at
// 3 and 7 and the comma at 11.
bool IsWrittenTable(std::u16string_view tail) {
  if (tail.size() != kChannelTableTextLength || tail[0] != u',') return false;
  for (std::size_t e = 0; e < 16; ++e) {
    const std::u16string_view entry = tail.substr(1 + e * kEntryLength, kEntryLength);
    if (entry[3] != u' ' || entry[7] != u' ' || entry[11] != u',') return false;
  }
  return true;
}

}  // namespace

SoundFontParameterText SplitParameterText(const std::u16string& text) {
  if (text.size() >= kChannelTableTextLength) {
    const std::size_t at = text.size() - kChannelTableTextLength;
    if (IsWrittenTable(std::u16string_view(text).substr(at)))
      return {text.substr(0, at), text.substr(at)};
  }
  const std::size_t comma = text.find(u',');
  if (comma != std::u16string::npos && text.size() - comma >= kLongTable)
    return {text.substr(0, comma), text.substr(comma)};
  return {text, {}};
}

bool ParseChannelTable(const std::u16string& text, SoundFontChannelTable& table) {
  table.fill({});
  if (text.size() < kLongTable) return false;
  std::size_t at = text.find(u',');
  for (SoundFontChannelEntry& entry : table) {
    if (at == std::u16string::npos) break;
    const std::size_t next = text.find(u',', at + 1);
    const std::u16string_view e = std::u16string_view(text).substr(
        at + 1, (next == std::u16string::npos ? text.size() : next) - at - 1);
    // Fields are taken by column: "  0   5   1" gives bank 0, program 5 and on 1.
    entry.bank = static_cast<std::uint8_t>(Number(e.substr(0, 3)));
    if (e.size() > 4) entry.program = static_cast<std::int8_t>(Number(e.substr(4, 3)));
    // A field without digits must not reach Number, whose 0 would switch the channel off; it keeps
    // the default 1.
    if (e.size() > 8 && e.substr(8).find_first_of(u"0123456789") != std::u16string_view::npos)
      entry.on = Number(e.substr(8)) != 0;
    at = next;
  }
  return true;
}

std::u16string FormatChannelTable(const SoundFontChannelTable& table) {
  std::u16string text = u",";
  for (const SoundFontChannelEntry& e : table) {
    char entry[40];
    std::snprintf(entry, sizeof entry, "%3d %3d %3d,", e.bank, e.program, e.on);
    text.append(entry, entry + std::char_traits<char>::length(entry));
  }
  return text;
}

}  // namespace quillon
