#pragma once
// Small transformations of wide text. Case mapping is the system's own and does not depend on the
// process locale: ASCII, Latin-1, Latin Extended-A, basic Greek and Cyrillic letters change case,
// every other character stays as it is. Reentrant, any thread.

#include <string>
#include <string_view>

namespace quillon {

// White space of the "C" locale: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsCSpace(char32_t c) { return c == U' ' || (c >= U'\t' && c <= U'\r'); }
// An ASCII decimal digit.
constexpr bool IsCDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

void TrimLeft(std::u16string& text);
void TrimRight(std::u16string& text);
void Trim(std::u16string& text);

char16_t ToLowerChar(char16_t c);
char16_t ToUpperChar(char16_t c);
std::u16string ToLower(std::u16string_view text);
std::u16string ToUpper(std::u16string_view text);
// The first character and every character after a blank upper-cased, the others lower-cased.
std::u16string TitleCase(std::u16string_view text);

// From the start, each occurrence of `search` is replaced and the search goes on after the
// inserted replacement. An empty `search` changes nothing.
void ReplaceAll(std::u16string& text, std::u16string_view search, std::u16string_view replacement);

const char* NullToEmpty(const char* text);

void SpacesToUnderscores(std::u16string& text);
std::u16string RemoveSpaces(std::u16string_view text);
// Trim; remove '@' and ! # $ % & ( ) * + , . / : ; < = > ? [ \ ] ^ { | } ~; blanks and '-'
// become '_'.
void MakeIdentifier(std::u16string& text);
void RemoveQuotesAndBackslashes(std::u16string& text);

}  // namespace quillon
