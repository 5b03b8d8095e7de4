#pragma once
// Wide text to and from the narrow encodings met at the system's edges. The "system code page"
// (Ansi) is UTF-8 on this platform; code page 1252 is Windows-1252.
// UTF-8 decoding never fails: each byte of a malformed sequence becomes U+FFFD. Characters above
// U+FFFF become UTF-16 surrogate pairs and round-trip; an unpaired surrogate encodes as U+FFFD.
// Buffer forms write at most size - 1 bytes (characters) plus a terminator, never split a
// character, and do nothing with a null buffer or a size below 1. Reentrant, any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

std::u16string Utf8ToWstring(const char* text);  // null gives ""
std::u16string Utf8StringToWstring(std::string_view text);
std::string WstringToUtf8(std::u16string_view text);

std::u16string AnsiToWstring(const char* text);  // null gives ""
std::u16string AnsiStringToWstring(std::string_view text);
std::string WstringToAnsi(std::u16string_view text);
void WstringToAnsiBuffer(std::u16string_view text, char* buffer, std::int32_t size);

std::u16string Cp1252ToWstring(const char* text);  // null gives ""
// Characters Windows-1252 cannot hold become '?'.
void WstringToCp1252Buffer(std::u16string_view text, char* buffer, std::int32_t size);

void CopyWstringToBuffer(std::u16string_view text, char16_t* buffer, std::int32_t size);

}  // namespace quillon
