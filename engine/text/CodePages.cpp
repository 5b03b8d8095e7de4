/*
 * Converts text through the platform codec and copies results into fixed-size buffers. The string
 * forms pass straight to the codec, after a null check where they take a pointer. The buffer forms
 * convert first and then share copyToBuffer, which is given a cut rule that fits the encoding, so
 * shortened text still ends on a whole character.
 */
#include "engine/text/CodePages.h"

#include <algorithm>

#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

// The longest prefix of `length` or fewer units that does not end inside a character.
std::size_t utf8Cut(std::string_view text, std::size_t length) {
  // Also keeps text[length] below within bounds.
  if (length >= text.size()) return text.size();
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

// Steps back one unit only when the cut would part a high surrogate from its low one; an unpaired
// surrogate is left as it is.
std::size_t utf16Cut(std::u16string_view text, std::size_t length) {
  if (length >= text.size()) return text.size();
  if (length > 0 && text[length] >= 0xDC00 && text[length] <= 0xDFFF &&
      text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
    --length;
  }
  return length;
}

template <typename Char, typename Cut>
void copyToBuffer(std::basic_string_view<Char> text, Char* buffer, std::int32_t size, Cut cut) {
  if (!buffer || size < 1) return;
  // One place is kept for the terminator, so a size of 1 writes only that.
  const std::size_t n = cut(text, static_cast<std::size_t>(size - 1));
  std::copy_n(text.data(), n, buffer);
  buffer[n] = Char{};
}

}  // namespace

std::u16string Utf8ToWstring(const char* text) {
  return text ? platform::Utf8ToUtf16(text) : std::u16string();
}

std::u16string Utf8StringToWstring(std::string_view text) { return platform::Utf8ToUtf16(text); }

std::string WstringToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::u16string AnsiToWstring(const char* text) { return Utf8ToWstring(text); }

std::u16string AnsiStringToWstring(std::string_view text) { return platform::Utf8ToUtf16(text); }

std::string WstringToAnsi(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

void WstringToAnsiBuffer(std::u16string_view text, char* buffer, std::int32_t size) {
  // The temporary string lives until the end of this statement, so the view stays valid during the
  // copy.
  copyToBuffer(std::string_view(WstringToAnsi(text)), buffer, size, utf8Cut);
}

std::u16string Cp1252ToWstring(const char* text) {
  return text ? platform::Cp1252ToUtf16(text) : std::u16string();
}

void WstringToCp1252Buffer(std::u16string_view text, char* buffer, std::int32_t size) {
  const std::string narrow = platform::Utf16ToCp1252(text);
  // Each character is one byte here, so any cut is a clean one.
  copyToBuffer(std::string_view(narrow), buffer, size,
               [](std::string_view t, std::size_t n) { return std::min(n, t.size()); });
}

void CopyWstringToBuffer(std::u16string_view text, char16_t* buffer, std::int32_t size) {
  copyToBuffer(text, buffer, size, utf16Cut);
}

}  // namespace quillon
