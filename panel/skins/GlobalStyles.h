#pragma once
// The text styles of a skin's "global.txt": CSS-like lines grouped by "FONT_CATEGORY", 8-bit
// text in code page 1252. Tokens split at blanks and commas; a token in double or single quotes
// may hold either; ";" starts a comment. Keys are exact; unreadable numbers are 0; lines before
// the first category are ignored. Pure text work, any thread.

#include <string>
#include <string_view>
#include <vector>

#include "panel/skins/TextStyle.h"

namespace quillon::skins {

// The kept tokens of one line, quotes taken off.
std::vector<std::string> SplitStyleLine(std::string_view line);
// `families` are the installed font families: "font-family" takes the first value naming one,
// ignoring case, spelt as the system spells it.
std::vector<TextStyle> ParseGlobalStyles(std::string_view text,
                                         const std::vector<std::u16string>& families);

}  // namespace quillon::skins
