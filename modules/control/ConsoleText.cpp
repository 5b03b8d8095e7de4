/*
 * Builds a line of console text in a fixed array and sends it to the GUI. Numbers are formatted in
 * small local buffers and appended through the stream operators, which enforce the capacity, so
 * numbers and text are cut alike.
 */
#include "modules/control/ConsoleText.h"

#include <algorithm>
#include <charconv>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/ug_base.h"
#include "engine/queue/QueMessages.h"

namespace quillon {
namespace {
constexpr std::int32_t kDefaultDigits = 6;
}

ConsoleText& ConsoleText::operator<<(std::string_view ascii) {
  for (const char c : ascii) {
    if (size_ == kCapacity) break;
    // Going through unsigned char avoids sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    text_[size_++] = static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  return *this;
}

ConsoleText& ConsoleText::operator<<(std::u16string_view text) {
  const std::int32_t n = std::min(static_cast<std::int32_t>(text.size()), kCapacity - size_);
  std::copy_n(text.begin(), n, text_ + size_);
  size_ += n;
  return *this;
}

ConsoleText& ConsoleText::Padded(const char* digits, std::int32_t length, std::int32_t width) {
  // The width is a minimum: 7 in width 3 gets two blanks, while a longer number is written whole.
  for (std::int32_t k = length; k < width; ++k) *this << ' ';
  return *this << std::string_view(digits, static_cast<std::size_t>(length));
}

ConsoleText& ConsoleText::Int(std::int64_t value, std::int32_t width) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return Padded(digits, static_cast<std::int32_t>(end - digits), width);
}

ConsoleText& ConsoleText::Hex(std::uint32_t value) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return Padded(digits, static_cast<std::int32_t>(end - digits), 0);
}

ConsoleText& ConsoleText::Float(float value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general,
                                 kDefaultDigits)
                       .ptr;
  return Padded(digits, static_cast<std::int32_t>(end - digits), 0);
}

ConsoleText& ConsoleText::Double(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general,
                                 kDefaultDigits)
                       .ptr;
  return Padded(digits, static_cast<std::int32_t>(end - digits), 0);
}

// Can only shorten: a size beyond the current one changes nothing, and a negative one empties the
// text.
void ConsoleText::Cut(std::int32_t size) { size_ = std::clamp(size, 0, size_); }

void SendPrint(ug_base& module, const ConsoleText& text) {
  my_output_stream& out = module.AudioMaster()->Shell()->GetDspToGuiStream();
  const std::int32_t n = text.Size();
  // The length counts the int32 `n` and two bytes per unit, so three units give 10. It must match
  // what is written below.
  WriteFrameHeader(out, module.Handle(), kMsgPrint, 4 + 2 * n);
  out << n;
  out.Write(text.View().data(), 2 * n);
}

}  // namespace quillon
