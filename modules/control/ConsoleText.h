#pragma once
// One text for a module's panel console, built in place without allocating (the monitors format
// a line per MIDI message on the audio thread) and sent as "prnt" with the module's handle:
// int32 handle, "prnt", int32 length 4 + 2n, int32 n, n UTF-16 units. Numbers are written
// independently of the process locale: decimal, lower-case hex without leading zeros, and
// floats in the default stream notation (6 significant digits, as "%g"). A text that outgrows
// the capacity is cut there.
//
// Threads: any; the owner's. SendPrint writes the module's DSP-to-GUI stream (audio thread).

#include <cstdint>
#include <string_view>

namespace quillon {

class ug_base;

class ConsoleText {
 public:
  static constexpr std::int32_t kCapacity = 256;

  ConsoleText& operator<<(std::string_view ascii);
  ConsoleText& operator<<(std::u16string_view text);
  ConsoleText& operator<<(char c) { return *this << std::string_view(&c, 1); }
  ConsoleText& Int(std::int64_t value, std::int32_t width = 0);
  ConsoleText& Hex(std::uint32_t value);
  ConsoleText& Float(float value);
  ConsoleText& Double(double value);

  std::u16string_view View() const { return {text_, static_cast<std::size_t>(size_)}; }
  std::int32_t Size() const { return size_; }
  // Keeps the first `size` units.
  void Cut(std::int32_t size);

 private:
  // ASCII digits right-aligned in `width` with blanks.
  ConsoleText& Padded(const char* digits, std::int32_t length, std::int32_t width);

  char16_t text_[kCapacity];
  std::int32_t size_ = 0;
};

// Writes `text` as a "prnt" message to the module's panel console.
void SendPrint(ug_base& module, const ConsoleText& text);

}  // namespace quillon
