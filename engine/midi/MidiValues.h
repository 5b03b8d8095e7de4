#pragma once
// 14-bit controller values and automation codes. A 14-bit value lives in a 16-bit word: bits 0-6
// the LSB (fine), bits 7-13 the MSB. An automation code is type << 24 | number. Any thread; no
// allocation.

#include <cstdint>

namespace quillon {

// 1 / 16256: MSB 127 with LSB 0 reads as 1.0.
inline constexpr float kMidi14Scale = 1.0f / 16256.0f;

// Keeps the MSB half and puts the value's low 7 bits in as the LSB; returns the new word.
constexpr std::int16_t SetMidi14Lsb(std::int16_t& word, std::int32_t value) {
  word = static_cast<std::int16_t>((value & 0x7F) + (word & 0x3F80));
  return word;
}
constexpr void SetMidi14LsbNoResult(std::int16_t& word, std::int32_t value) {
  SetMidi14Lsb(word, value);
}

// Puts value << 7 in as the MSB, keeping the LSB; returns value << 7.
constexpr std::int32_t SetMidi14Msb(std::int16_t& word, std::int32_t value) {
  const std::int32_t shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 7);
  word = static_cast<std::int16_t>(shifted | (word & 0x7F));
  return shifted;
}
constexpr void SetMidi14MsbNoResult(std::int16_t& word, std::int32_t value) {
  SetMidi14Msb(word, value);
}

// The low 16 bits taken as a signed number, times 1 / 16256.
constexpr float Midi14ToNormalized(std::int32_t value) {
  return static_cast<float>(static_cast<std::int16_t>(value & 0xFFFF)) * kMidi14Scale;
}

// Automation types above 18 (Voice/...) are per voice.
constexpr bool IsVoiceAutomationType(std::int32_t type) { return type > 18; }

}  // namespace quillon
