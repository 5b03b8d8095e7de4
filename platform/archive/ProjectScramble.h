#pragma once
// The scrambling of the project resource inside the plug-in. Walking from the first byte, each
// visited byte is XORed with kProjectScrambleKey; the walk then steps 3 bytes when the scrambled
// byte's lowest bit is set, else 1, and the bytes stepped over stay as they are. The project
// writer and the loader must agree on the key. Obfuscation only, not a secret. Any thread.

#include <cstdint>
#include <span>

namespace quillon {

inline constexpr std::uint8_t kProjectScrambleKey = 0x5D;

void ScrambleProject(std::span<std::uint8_t> bytes);
void UnscrambleProject(std::span<std::uint8_t> bytes);

}  // namespace quillon
