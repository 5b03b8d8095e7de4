#pragma once
// X key symbols in the panel's terms: the Windows virtual-key code of a key (0: none the panel
// knows) and the character it types (0: none). Any thread (pure).

#include <cstdint>

namespace quillon::platform {

std::uint32_t VirtualKeyFor(unsigned long keysym);
std::uint32_t CharacterFor(unsigned long keysym);
// The key of a press: the virtual key of its symbol, else the letter of the key's symbol in the
// first group and level (`baseKeysym`), as other layouts keep the Latin letters' key codes.
std::uint32_t KeyFor(unsigned long keysym, unsigned long baseKeysym);
// The panel's modifier bits (kModShift, kModControl, kModAlt) from an X modifier state.
std::uint32_t ModifiersFor(unsigned int state);
// Mouse-message flags (MK_LBUTTON 0x1, MK_SHIFT 0x4, MK_CONTROL 0x8) from an X modifier state.
std::uint32_t MouseFlagsFor(unsigned int state);

}  // namespace quillon::platform
