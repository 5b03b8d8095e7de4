#pragma once
// Conversions between wide text (UTF-16, the system's own) and the narrow encodings met at its
// edges: UTF-8 (host, file system, XML, terminal) and Windows-1252 (narrow text in files written
// on Windows). Any thread; no allocation beyond the returned string.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon::platform {

// Malformed UTF-8 (bad lead or continuation bytes, overlongs, surrogates, values past U+10FFFF)
// becomes one U+FFFD per offending byte; decoding never fails.
std::u16string Utf8ToUtf16(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same into `out` without allocating (for the audio thread): writes the leading bytes that
// fit in `capacity`, and returns the length of the whole UTF-8 form, so that a result above
// `capacity` says the text did not fit.
std::size_t Utf16ToUtf8(std::u16string_view text, char* out, std::size_t capacity);

std::u16string Cp1252ToUtf16(std::string_view text);

// Characters that Windows-1252 cannot hold become '?'; `allFit` (when given) tells whether every
// character fitted.
std::string Utf16ToCp1252(std::u16string_view text, bool* allFit = nullptr);

}  // namespace quillon::platform
