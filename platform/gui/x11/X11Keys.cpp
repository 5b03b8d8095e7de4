/*
 * Turns X key symbols and modifier states into Windows virtual-key codes, characters and flag
 * bits. KeyFor first asks VirtualKeyFor about the symbol itself; only a character without a code
 * there leads to the display, where LatinLetterOf tries the layouts, then the core keymap, and
 * finally LetterOfPlace. A result of 0 means no match throughout, which is what lets one step fall
 * through to the next. Nothing is cached, so each such lookup reads the keyboard as it is then.
 */
#include "platform/gui/x11/X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <string_view>
#include <utility>

#include "platform/gui/InputState.h"

namespace quillon::platform {

namespace {

// Several symbols may share one code: Home and keypad Home both give 36. Letters, digits and F1 to
// F12 are left to the ranges in VirtualKeyFor.
constexpr std::array<std::pair<unsigned long, std::uint32_t>, 34> kKeys{{
    {XK_BackSpace, 8},  {XK_Tab, 9},       {XK_ISO_Left_Tab, 9}, {XK_Return, 13},
    {XK_KP_Enter, 13},  {XK_Shift_L, 16},  {XK_Shift_R, 16},     {XK_Control_L, 17},
    {XK_Control_R, 17}, {XK_Alt_L, 18},    {XK_Escape, 27},      {XK_space, 32},
    {XK_Prior, 33},     {XK_Next, 34},     {XK_End, 35},         {XK_Home, 36},
    {XK_Left, 37},      {XK_Up, 38},       {XK_Right, 39},       {XK_Down, 40},
    {XK_Insert, 45},    {XK_Delete, 46},   {XK_KP_Prior, 33},    {XK_KP_Next, 34},
    {XK_KP_End, 35},    {XK_KP_Home, 36},  {XK_KP_Left, 37},     {XK_KP_Up, 38},
    {XK_KP_Right, 39},  {XK_KP_Down, 40},  {XK_KP_Insert, 45},   {XK_KP_Delete, 46},
    {XK_KP_Tab, 9},     {XK_KP_Space, 32},
}};

bool Letter(unsigned long keysym) {
  return (keysym >= XK_a && keysym <= XK_z) || (keysym >= XK_A && keysym <= XK_Z);
}

// The letter keys of a US keyboard by their places (XKB key names: rows D, C and B from the left).
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kRows{{
    {"AD", "QWERTYUIOP"},
    {"AC", "ASDFGHJKL"},
    {"AB", "ZXCVBNM"},
}};

std::uint32_t LetterOfPlace(Display* display, unsigned keycode) {
  // Asks for no map components, since only the frame that XkbGetNames fills with key names is
  // needed.
  XkbDescPtr keyboard = XkbGetMap(display, 0, XkbUseCoreKbd);
  if (!keyboard) return 0;
  std::uint32_t letter = 0;
  if (XkbGetNames(display, XkbKeyNamesMask, keyboard) == Success && keyboard->names &&
      keyboard->names->keys && keycode >= keyboard->min_key_code &&
      keycode <= keyboard->max_key_code) {
    // A key name fills up to four bytes and need not end in a null, so the length is given
    // explicitly.
    const std::string_view name(keyboard->names->keys[keycode].name, XkbKeyNameLength);
    for (const auto& [row, letters] : kRows) {
      // "AC03" gives column 2, hence 'D' in the second row. "AD11" gives column 10, past the ten
      // letters of its row, and matches nothing; names that aren't a row and a number are turned
      // away by the row or range test.
      const int column = (name[2] - '0') * 10 + (name[3] - '0') - 1;
      if (name.substr(0, 2) == row && column >= 0 && column < static_cast<int>(letters.size()))
        letter = static_cast<std::uint32_t>(letters[static_cast<std::size_t>(column)]);
    }
  }
  // Frees the names too, so this has to come after the last use of `name`.
  XkbFreeKeyboard(keyboard, 0, True);
  return letter;
}

std::uint32_t LatinLetterOf(Display* display, unsigned keycode) {
  for (int group = 0; group < XkbNumKbdGroups; ++group) {
    // Level 0 is the unshifted symbol; a layout without a Latin letter on this key passes the
    // search to the next.
    const KeySym symbol = XkbKeycodeToKeysym(display, static_cast<KeyCode>(keycode), group, 0);
    if (Letter(symbol)) return VirtualKeyFor(symbol);
  }
  XKeyEvent key{};
  key.display = display;
  key.keycode = keycode;
  for (int column = 0; column < 8; ++column) {
    const KeySym symbol = XLookupKeysym(&key, column);
    if (Letter(symbol)) return VirtualKeyFor(symbol);
  }
  return LetterOfPlace(display, keycode);
}

}  // namespace

std::uint32_t VirtualKeyFor(unsigned long keysym) {
  for (const auto& [symbol, key] : kKeys)
    if (symbol == keysym) return key;
  // Both cases give the capital's code: 'c' is 0x63 - 0x61 + 'A' = 67, as 'C' is.
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint32_t>(keysym - XK_a + 'A');
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint32_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint32_t>(keysym);
  // F5 gives 0x70 + 4 = 0x74.
  if (keysym >= XK_F1 && keysym <= XK_F12) return static_cast<std::uint32_t>(keysym - XK_F1 + 0x70);
  return 0;
}

std::uint32_t CharacterFor(unsigned long keysym) {
  switch (keysym) {
    case XK_BackSpace:
      return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab:
      return 9;
    case XK_Return:
    case XK_KP_Enter:
      return 13;
    case XK_Escape:
      return 27;
    default:
      break;
  }
  // Latin-1 key symbols are their code points; newer symbols carry one with 0x01000000.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return static_cast<std::uint32_t>(keysym);
  // 0x010020AC gives 0x20AC, the euro sign.
  if ((keysym & 0xFF000000ul) == 0x01000000ul) return static_cast<std::uint32_t>(keysym & 0xFFFFFF);
  return 0;
}

std::uint32_t ModifiersFor(unsigned int state) {
  return ((state & ShiftMask) ? kModShift : 0) | ((state & ControlMask) ? kModControl : 0) |
         ((state & Mod1Mask) ? kModAlt : 0);
}

std::uint32_t KeyFor(unsigned long keysym, _XDisplay* display, unsigned keycode) {
  if (const std::uint32_t key = VirtualKeyFor(keysym)) return key;
  // A character of another script stands for the key's Latin letter; the symbols from 0xFD00 to
  // 0xFFFF (function, modifier and dead keys) stand for nothing more.
  const bool character =
      (keysym != NoSymbol && keysym < 0xFD00) || (keysym & 0xFF000000ul) == 0x01000000ul;
  // A Cyrillic es (0x6D3) on the C key gives 67 when another layout has 'c' there.
  return character ? LatinLetterOf(display, keycode) : 0;
}

std::uint32_t MouseFlagsFor(unsigned int state) {
  std::uint32_t flags = 0;
  if (state & Button1Mask) flags |= 0x1;
  if (state & ShiftMask) flags |= 0x4;
  if (state & ControlMask) flags |= 0x8;
  return flags;
}

}  // namespace quillon::platform
