/*
 * Encoding packs three bytes at a time into a 24-bit group and writes it as four six-bit
 * characters. Decoding gathers characters back into the same kind of group, through a reverse
 * table built at compile time from the encoder's alphabet. Neither keeps state between calls.
 */
#include "engine/patch/Base64.h"

#include <array>

namespace quillon {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kNotInAlphabet = -1;

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = kNotInAlphabet;
  // The index is cast to unsigned, here and when decoding, because a plain char of 0x80 or above
  // may be negative.
  for (std::int8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kDecode = makeDecodeTable();

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string Base64Encode(const std::uint8_t* data, std::int32_t size) {
  std::string text;
  if (!data || size <= 0) return text;
  text.reserve((static_cast<std::size_t>(size) + 2) / 3 * 4);
  for (std::int32_t i = 0; i < size; i += 3) {
    const std::int32_t n = size - i < 3 ? size - i : 3;
    std::uint32_t group = std::uint32_t{data[i]} << 16;
    if (n > 1) group |= std::uint32_t{data[i + 1]} << 8;
    if (n > 2) group |= data[i + 2];
    // n bytes fill n + 1 characters and "=" fills the rest: the single byte 0x41 makes the group
    // 0x410000, whose top two sixes are both 16, giving "QQ==".
    for (std::int32_t k = 0; k < 4; ++k)
      text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 0x3f] : '=';
  }
  return text;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  std::int32_t pending = 0;  // characters of the current group
  std::int32_t padding = 0;
  for (const char c : text) {
    if (isBlank(c)) continue;
    if (c == '=') {
      if (++padding > 2) return std::nullopt;
      continue;
    }
    const std::int8_t value = kDecode[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet || padding > 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if (++pending == 4) {
      bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
      bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
      bytes.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      pending = 0;
    }
  }
  // A last group of 2 or 3 characters holds 1 or 2 bytes; its padding, if any, must complete it.
  if (pending == 1 || (padding > 0 && pending + padding != 4)) return std::nullopt;
  // Two characters hold 12 bits, so the byte is found by a shift of 4; three hold 18, so the
  // shifts are 10 and then 2.
  if (pending >= 2) bytes.push_back(static_cast<std::uint8_t>(bits >> (6 * pending - 8)));
  if (pending == 3) bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
  return bytes;
}

}  // namespace quillon
