/*
 * Converts text between UTF-16, UTF-8 and Windows-1252, replacing what cannot be converted rather
 * than failing. Both UTF-16 to UTF-8 forms run the same per-character walk and differ only in what
 * they do with the bytes it emits, so their output agrees wherever the text fits. The functions
 * share nothing but constant tables.
 */
#include "platform/text/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quillon::platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80..0x9F; the five holes map to themselves as the system's converter does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// The UTF-8 bytes of `cp` into `bytes`; returns their count.
std::size_t encodeUtf8(char32_t cp, char (&bytes)[4]) {
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    // U+20AC splits into 0x2, 0x02 and 0x2C, giving the bytes E2 82 AC.
    bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
  bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Calls `emit` with the UTF-8 bytes of each character of `text`; unpaired surrogates become
// U+FFFD.
template <typename Emit>
void forEachUtf8(std::u16string_view text, Emit emit) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // The bound is tested before the next unit is read, so a high surrogate at the end of the text
    // falls to the replacement branch.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    char bytes[4];
    emit(bytes, encodeUtf8(cp, bytes));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is malformed.
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<std::uint8_t>(text[i]);
  std::size_t len;
  // The least value that needs this length. C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else
    return 0;
  // A sequence cut off by the end of the text is malformed; this also keeps the loop below within
  // bounds.
  if (i + len > text.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<std::uint8_t>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: a byte yields at most one unit, and a four-byte sequence yields two.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = decodeUtf8(text, i, cp);
    if (len == 0) {
      out.push_back(kReplacement);
      // Only one byte is skipped, so a valid character right after a bad lead byte is still
      // decoded. A cut-off E2 82 gives two replacements.
      ++i;
    } else {
      appendCodePoint(out, cp);
      i += len;
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // A lower bound only: characters from U+0080 up take more bytes than units, and the string then
  // grows.
  out.reserve(text.size());
  forEachUtf8(text, [&out](const char* bytes, std::size_t n) { out.append(bytes, n); });
  return out;
}

std::size_t Utf16ToUtf8(std::u16string_view text, char* out, std::size_t capacity) {
  std::size_t total = 0;
  bool fits = true;  // whole characters only: none after the first that does not fit
  forEachUtf8(text, [&](const char* bytes, std::size_t n) {
    // Once false, it stays false, so a shorter character later cannot land after a gap. With
    // capacity 1, U+00E9 followed by 'a' writes nothing and returns 3. No terminator is written.
    fits = fits && total + n <= capacity;
    if (fits) std::copy_n(bytes, n, out + total);
    total += n;
  });
  return total;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    // Byte 0x80 becomes U+20AC through the table; bytes outside 0x80..0x9F equal their code
    // points.
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view text, bool* allFit) {
  std::string out;
  out.reserve(text.size());
  bool fit = true;
  // Goes by UTF-16 units, not code points, so a surrogate pair becomes two question marks.
  for (const char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    char mapped = '?';
    bool found = false;
    // The index of a match gives the byte back: U+20AC at 0 is 0x80. The holes match themselves,
    // so U+0081 returns to 0x81 and counts as fitting.
    for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
      if (kCp1252High[k] == c) {
        mapped = static_cast<char>(0x80 + k);
        found = true;
        break;
      }
    }
    fit = fit && found;
    out.push_back(mapped);
  }
  if (allFit) *allFit = fit;
  return out;
}

}  // namespace quillon::platform
