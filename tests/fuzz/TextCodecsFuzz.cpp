// Any bytes through the text codecs, as UTF-8 or Windows-1252 and as UTF-16 code units: decoding
// never fails, valid text round-trips, and the buffer forms never write past the size given
// (each buffer is a heap block of exactly that size).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "engine/patch/PatchValue.h"
#include "engine/text/CodePages.h"
#include "platform/text/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillon;
  const std::string_view narrow(reinterpret_cast<const char*>(data), size);
  const std::u16string wide = WstringFromRaw(data, static_cast<std::int32_t>(size));

  const std::u16string decoded = platform::Utf8ToUtf16(narrow);
  if (platform::Utf8ToUtf16(platform::Utf16ToUtf8(decoded)) != decoded) std::abort();
  const std::string utf8 = platform::Utf16ToUtf8(wide);
  if (platform::Utf16ToUtf8(platform::Utf8ToUtf16(utf8)) != utf8) std::abort();

  bool allFit = false;
  const std::string cp1252 = platform::Utf16ToCp1252(platform::Cp1252ToUtf16(narrow), &allFit);
  (void)cp1252;
  (void)platform::Utf16ToCp1252(wide, &allFit);

  (void)AnsiStringToWstring(narrow);
  (void)WstringToAnsi(wide);
  const std::int32_t capacity = size > 0 ? data[0] % 40 : 0;
  const auto bytes = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
  WstringToAnsiBuffer(wide, bytes.get(), capacity);
  WstringToCp1252Buffer(wide, bytes.get(), capacity);
  const auto units = std::make_unique<char16_t[]>(static_cast<std::size_t>(capacity));
  CopyWstringToBuffer(wide, units.get(), capacity);
  return 0;
}
