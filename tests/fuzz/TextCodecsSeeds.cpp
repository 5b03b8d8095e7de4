// Seeds of fuzz_text_codecs: texts the codecs write (UTF-8 of characters from every plane,
// Windows-1252, UTF-16 with a surrogate pair) and malformed sequences.

#include <string>

#include "platform/text/TextCodec.h"
#include "tests/fuzz/FuzzSeeds.h"

namespace quillon::test {

bool WriteTextCodecsSeeds(const std::filesystem::path& folder) {
  const std::u16string text = u"\x1F Caf\u00E9 \u20AC \U0001F3B9 \uFFFD end";
  SaveSeed(folder, "utf8", platform::Utf16ToUtf8(text));
  SaveSeed(folder, "cp1252", platform::Utf16ToCp1252(text));
  SaveSeed(folder, "utf16",
           std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  SaveSeed(folder, "malformed", "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82");
  return true;
}

}  // namespace quillon::test
