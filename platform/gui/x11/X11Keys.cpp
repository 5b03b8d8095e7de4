#include "platform/gui/x11/X11Keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <array>
#include <utility>

#include "platform/gui/InputState.h"

namespace quillon::platform {

namespace {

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

}  // namespace

std::uint32_t VirtualKeyFor(unsigned long keysym) {
  for (const auto& [symbol, key] : kKeys)
    if (symbol == keysym) return key;
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint32_t>(keysym - XK_a + 'A');
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint32_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint32_t>(keysym);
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
  if ((keysym & 0xFF000000ul) == 0x01000000ul) return static_cast<std::uint32_t>(keysym & 0xFFFFFF);
  return 0;
}

std::uint32_t ModifiersFor(unsigned int state) {
  return ((state & ShiftMask) ? kModShift : 0) | ((state & ControlMask) ? kModControl : 0) |
         ((state & Mod1Mask) ? kModAlt : 0);
}

std::uint32_t KeyFor(unsigned long keysym, unsigned long baseKeysym) {
  if (const std::uint32_t key = VirtualKeyFor(keysym)) return key;
  // A letter of another script: the key's Latin letter, so that Ctrl+C copies in any layout.
  const std::uint32_t base = VirtualKeyFor(baseKeysym);
  return base >= 'A' && base <= 'Z' ? base : 0;
}

std::uint32_t MouseFlagsFor(unsigned int state) {
  std::uint32_t flags = 0;
  if (state & Button1Mask) flags |= 0x1;
  if (state & ShiftMask) flags |= 0x4;
  if (state & ControlMask) flags |= 0x8;
  return flags;
}

}  // namespace quillon::platform
