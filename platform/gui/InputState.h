#pragma once
// The millisecond clock (uint32, wrapping) and the modifier keys, as the panel reads them. Tests
// install their own sources. GUI thread.

#include <cstdint>
#include <functional>

namespace quillon::platform {

inline constexpr std::uint32_t kModShift = 0x1;
inline constexpr std::uint32_t kModControl = 0x2;
inline constexpr std::uint32_t kModAlt = 0x4;

std::uint32_t TickMs();
std::uint32_t Modifiers();
// A window backend reports the modifiers held at its latest input event on this thread: what
// Modifiers() answers on this thread while no source is installed.
void ReportModifiers(std::uint32_t modifiers);
// A control that acts on the key message being handled says so; a window backend clears the note
// before it hands a key to its handler and passes a key nobody used on to the host's window.
void NoteKeyUsed();
void ClearKeyUsed();
bool KeyUsed();
// Null restores the real source (the steady clock; no modifier held until a backend reports one).
void SetTickSource(std::function<std::uint32_t()> source);
void SetModifierSource(std::function<std::uint32_t()> source);

}  // namespace quillon::platform
