#pragma once
// Strings in the project archive. Wide strings use the class library's CString form: a length
// prefix (1 byte below FF; else FF and a u16 below FFFE; else FF FFFF and a u32; else FF FFFF
// FFFFFFFF and a u64), preceded by FF FFFE for wide text, then the characters, no terminator.
// Narrow CStrings (no marker) are widened from Windows-1252. Byte texts are an int32 byte count
// and the bytes. Lengths larger than the bytes left raise endOfFile, negative ones
// genericException. Same threading as the archive.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/archive/CArchive.h"

namespace quillon {

void ArchiveReadWstring(platform::CArchive& ar, std::u16string& text);
std::u16string ArchiveReadWstring(platform::CArchive& ar);
void ArchiveWriteWstring(platform::CArchive& ar, std::u16string_view text);
void ArchiveReadString(platform::CArchive& ar, std::string& text);
void ArchiveWriteString(platform::CArchive& ar, std::string_view text);

// The CString length prefix alone (with the wide marker when `wide`); writers of narrow CStrings
// follow it with the bytes.
void ArchiveWriteStringLength(platform::CArchive& ar, std::uint64_t length, bool wide);

}  // namespace quillon
