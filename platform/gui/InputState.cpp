/*
 * Answers tick and modifier queries from an installed source if there is one, otherwise from the
 * steady clock and the calling thread's latest report. The sources are process-wide, while
 * reported modifiers and the key-used note belong to each thread.
 */
#include "platform/gui/InputState.h"

#include <chrono>

namespace quillon::platform {

namespace {
std::function<std::uint32_t()>& TickSource() {
  static std::function<std::uint32_t()> source;
  return source;
}
std::function<std::uint32_t()>& ModifierSource() {
  static std::function<std::uint32_t()> source;
  return source;
}
// Per thread, like the focus: a window of another thread reports its own keys.
std::uint32_t& Reported() {
  thread_local std::uint32_t modifiers = 0;
  return modifiers;
}
bool& Used() {
  thread_local bool used = false;
  return used;
}
}  // namespace

std::uint32_t TickMs() {
  if (TickSource()) return TickSource()();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Keeps the low 32 bits, so 4294967296 ms reads as 0 (about 49.7 days); unsigned subtraction of
  // two ticks still gives the right interval across one wrap.
  return static_cast<std::uint32_t>(ms.count());
}

std::uint32_t Modifiers() { return ModifierSource() ? ModifierSource()() : Reported(); }
void ReportModifiers(std::uint32_t modifiers) { Reported() = modifiers; }

void NoteKeyUsed() { Used() = true; }
void ClearKeyUsed() { Used() = false; }
bool KeyUsed() { return Used(); }

void SetTickSource(std::function<std::uint32_t()> source) { TickSource() = std::move(source); }
void SetModifierSource(std::function<std::uint32_t()> source) {
  ModifierSource() = std::move(source);
}

}  // namespace quillon::platform
