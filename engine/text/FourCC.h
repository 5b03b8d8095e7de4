#pragma once
// Four-character codes: the first character goes in the most significant byte; a three-letter
// code ends in a zero byte ("ppc" -> 'p','p','c',0). Reentrant, any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

constexpr std::int32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<std::int32_t>(
      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) << 24) |
      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 16) |
      (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 8) |
      static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)));
}

// From a text of up to four characters; missing characters are zero bytes.
constexpr std::int32_t MakeFourCC(std::string_view id) {
  auto at = [&](std::size_t i) { return i < id.size() ? id[i] : '\0'; };
  return MakeFourCC(at(0), at(1), at(2), at(3));
}

// The text padded with blanks to four characters, each taken by its low byte ("ab" -> "ab  ").
std::int32_t StringToFourcc(std::u16string_view text);

// The four bytes from the most significant down, as characters, ending at the first zero byte.
std::u16string FourccToString(std::int32_t code);

}  // namespace quillon
