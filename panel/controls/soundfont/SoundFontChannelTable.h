#pragma once
// The text form of a SoundFont control's file-name parameter: the file path followed by the
// channel table, "," and then for each of the 16 MIDI channels "%3d %3d %3d," (bank, program,
// on flag). GUI thread (pure functions).

#include <array>
#include <cstdint>
#include <string>

namespace quillon {

struct SoundFontChannelEntry {
  std::int8_t program = 0;
  std::uint8_t bank = 0;
  std::uint8_t on = 1;
  bool operator==(const SoundFontChannelEntry&) const = default;
};
using SoundFontChannelTable = std::array<SoundFontChannelEntry, 16>;

// The table as text: 1 + 16 x 12 characters.
inline constexpr std::size_t kChannelTableTextLength = 193;

struct SoundFontParameterText {
  std::u16string path;
  std::u16string table;  // with its leading comma; empty when the text holds only a path
};

// A text that ends in a table of the written form splits before it, so a path may hold commas;
// otherwise a text whose part after its first comma is long enough to be a table splits at that
// comma; any other text is a path alone.
SoundFontParameterText SplitParameterText(const std::u16string& text);

// True when the text is long enough to hold a table (128 characters or more): `table` then holds
// its entries, each read within the text (an entry or number that is missing reads as 0, on 1).
// A shorter text gives every channel bank 0, program 0, on, and answers false.
bool ParseChannelTable(const std::u16string& text, SoundFontChannelTable& table);
std::u16string FormatChannelTable(const SoundFontChannelTable& table);

}  // namespace quillon
