#pragma once
// Base64 with the standard alphabet and "=" padding: the text form of blob values.
// Reentrant, any thread; allocates.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Always padded to a multiple of four characters, no line breaks.
std::string Base64Encode(const std::uint8_t* data, std::int32_t size);

// Accepts padded and unpadded text and skips blanks, tabs and line ends. Answers nothing for a
// character outside the alphabet, text after the padding, more than two "=" or a lone trailing
// character, so damaged text is never taken for part of a value.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace quillon
