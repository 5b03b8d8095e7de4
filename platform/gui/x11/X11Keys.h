#pragma once
// X key symbols in the panel's terms: the Windows virtual-key code of a key (0: none the panel
// knows) and the character it types (0: none). Any thread (pure), but KeyFor: the thread of the
// display's connection.

#include <cstdint>

struct _XDisplay;

namespace quillon::platform {

std::uint32_t VirtualKeyFor(unsigned long keysym);
std::uint32_t CharacterFor(unsigned long keysym);
// The key of a press of `keycode` that gave `keysym`: the virtual key of its symbol; for a letter
// of another script the Latin letter of the key, as desktop toolkits take a chord's letter (so
// that Ctrl+C copies in any layout): the key's letter in the first of the display's layouts that
// has one, else in the core keymap, else the letter of the key's place on a US keyboard (a Greek
// layout alone has no Latin letter at all).
std::uint32_t KeyFor(unsigned long keysym, _XDisplay* display, unsigned keycode);
// The panel's modifier bits (kModShift, kModControl, kModAlt) from an X modifier state.
std::uint32_t ModifiersFor(unsigned int state);
// Mouse-message flags (MK_LBUTTON 0x1, MK_SHIFT 0x4, MK_CONTROL 0x8) from an X modifier state.
std::uint32_t MouseFlagsFor(unsigned int state);

}  // namespace quillon::platform
