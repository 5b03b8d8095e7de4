/*
 * Packs wide text into a 32-bit code and unpacks it again, one byte per character.
 */
#include "engine/text/FourCC.h"

namespace quillon {

std::int32_t StringToFourcc(std::u16string_view text) {
  auto at = [&](std::size_t i) {
    return static_cast<char>(i < text.size() ? text[i] & 0xFF : ' ');
  };
  return MakeFourCC(at(0), at(1), at(2), at(3));
}

std::u16string FourccToString(std::int32_t code) {
  std::u16string text;
  // The code 0x70706300 yields "ppc": three characters, then the zero byte ends the loop.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<char16_t>((static_cast<std::uint32_t>(code) >> shift) & 0xFF);
    if (byte == 0) break;
    text.push_back(byte);
  }
  return text;
}

}  // namespace quillon
