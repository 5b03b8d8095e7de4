#pragma once
// Datatype codes of pins, parameters and GUI pins (7 and 9 are not used).

#include <cstdint>

namespace quillon {

enum PinDatatype : std::int32_t {
  kDtEnum = 0,  // 16-bit value of an enum-list entry
  kDtText = 1,  // UTF-16 text
  kDtMidi = 2,  // time-stamped MIDI messages, no stored value
  kDtDouble = 3,
  kDtBool = 4,
  kDtAudio = 5,  // a block of float samples, volts / 10
  kDtFloat = 6,
  kDtInt = 8,
  kDtBlob = 10,
};

enum PinDirection : std::int32_t { kDirIn = 0, kDirOut = 1 };

// Whether `code` is one of the datatypes above (outside libraries may give any number).
constexpr bool IsPinDatatype(std::int32_t code) {
  return (code >= kDtEnum && code <= kDtFloat) || code == kDtInt || code == kDtBlob;
}

}  // namespace quillon
