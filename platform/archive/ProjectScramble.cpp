#include "platform/archive/ProjectScramble.h"

namespace quillon {
namespace {

// The step always follows from the scrambled byte: after the XOR when scrambling, before it when
// unscrambling.
void Walk(std::span<std::uint8_t> bytes, bool scrambling) {
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::uint8_t scrambled =
        scrambling ? bytes[position] ^ kProjectScrambleKey : bytes[position];
    bytes[position] ^= kProjectScrambleKey;
    position += (scrambled & 1) ? 3 : 1;
  }
}

}  // namespace

void ScrambleProject(std::span<std::uint8_t> bytes) { Walk(bytes, true); }

void UnscrambleProject(std::span<std::uint8_t> bytes) { Walk(bytes, false); }

}  // namespace quillon
