/*
 * Reads and writes length-prefixed text in an archive. Wide text passes through ReadStringLength
 * and ArchiveWriteStringLength, which must agree on the escape values; byte texts use a plain
 * int32 length instead. On reading, CheckCount compares the length with the bytes left before
 * memory is allocated for it.
 */
#include "platform/archive/ArchiveStrings.h"

#include <limits>

#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

using platform::CArchive;
using platform::CArchiveException;

constexpr std::uint16_t kWideMarker = 0xFFFE;

// The length in characters; `wide` tells whether the characters are UTF-16 units.
std::uint64_t ReadStringLength(CArchive& ar, bool& wide) {
  wide = false;
  std::uint8_t byteLength = 0;
  ar >> byteLength;
  // The largest value of a width is an escape to the next width. A narrow length of 300 is the
  // byte 0xFF followed by the word 300.
  if (byteLength < 0xFF) return byteLength;
  std::uint16_t wordLength = 0;
  ar >> wordLength;
  // After the marker the prefix starts again from one byte: wide text of 300 units has 0xFF,
  // 0xFFFE, 0xFF, 300. The marker is looked for only once, so a second 0xFFFE would be a length.
  if (wordLength == kWideMarker) {
    wide = true;
    ar >> byteLength;
    if (byteLength < 0xFF) return byteLength;
    ar >> wordLength;
  }
  if (wordLength < 0xFFFF) return wordLength;
  std::uint32_t longLength = 0;
  ar >> longLength;
  if (longLength < 0xFFFFFFFFu) return longLength;
  std::uint64_t hugeLength = 0;
  ar >> hugeLength;
  return hugeLength;
}

}  // namespace

std::u16string ArchiveReadWstring(CArchive& ar) {
  std::u16string text;
  ArchiveReadWstring(ar, text);
  return text;
}

void ArchiveReadWstring(CArchive& ar, std::u16string& text) {
  bool wide = false;
  const std::uint64_t length = ReadStringLength(ar, wide);
  // Throws if the text cannot fit in the remaining bytes, so the multiplication by the unit size
  // below cannot overflow.
  const std::size_t count = ar.CheckCount(length, wide ? sizeof(char16_t) : 1);
  if (wide) {
    std::u16string units(count, u'\0');
    ar.ReadBytes(units.data(), count * sizeof(char16_t));
    text = std::move(units);
  } else {
    std::string bytes(count, '\0');
    ar.ReadBytes(bytes.data(), count);
    text = platform::Cp1252ToUtf16(bytes);
  }
}

void ArchiveWriteStringLength(CArchive& ar, std::uint64_t length, bool wide) {
  if (wide) ar << std::uint8_t{0xFF} << kWideMarker;
  if (length < 0xFF) {
    ar << static_cast<std::uint8_t>(length);
  } else if (length < 0xFFFE) {
    // Stops below 0xFFFE because a narrow length of 65534 in this form would be read as the wide
    // marker. It takes the u32 form instead.
    ar << std::uint8_t{0xFF} << static_cast<std::uint16_t>(length);
  } else if (length < 0xFFFFFFFFu) {
    ar << std::uint8_t{0xFF} << std::uint16_t{0xFFFF} << static_cast<std::uint32_t>(length);
  } else {
    ar << std::uint8_t{0xFF} << std::uint16_t{0xFFFF} << std::uint32_t{0xFFFFFFFFu} << length;
  }
}

void ArchiveWriteWstring(CArchive& ar, std::u16string_view text) {
  // The marker is written even for empty text. Two characters become 0xFF, 0xFFFE, 2 and four
  // bytes of text.
  ArchiveWriteStringLength(ar, text.size(), true);
  ar.WriteBytes(text.data(), text.size() * sizeof(char16_t));
}

void ArchiveReadString(CArchive& ar, std::string& text) {
  std::int32_t length = 0;
  ar >> length;
  // Tested before the cast, which would turn -1 into a huge unsigned count.
  if (length < 0) ar.Fail(CArchiveException::genericException, "negative text length");
  std::string bytes(ar.CheckCount(static_cast<std::uint64_t>(length), 1), '\0');
  ar.ReadBytes(bytes.data(), bytes.size());
  text = std::move(bytes);
}

void ArchiveWriteString(CArchive& ar, std::string_view text) {
  // Tested before the length is written, so a refused text leaves no partial output.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    ar.Fail(CArchiveException::genericException, "text too long for an int32 length");
  ar << static_cast<std::int32_t>(text.size());
  ar.WriteBytes(text.data(), text.size());
}

}  // namespace quillon
