#include "platform/vst2/HostText.h"

#include <cstring>

namespace quillon::vst2 {

void copyHostText(char* dest, std::string_view text, std::size_t capacity) noexcept {
  if (dest == nullptr || capacity == 0) return;
  std::size_t length = std::min(text.size(), capacity - 1);
  // Back off over continuation bytes so that the cut lands on the start of a character.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(dest, text.data(), length);
  dest[length] = 0;
}

const char* readHostText(const void* src, std::array<char, kTextScratchSize>& scratch) noexcept {
  scratch[0] = 0;
  if (src == nullptr) return scratch.data();
  const auto* text = static_cast<const char*>(src);
  copyHostText(scratch.data(), std::string_view(text, strnlen(text, scratch.size())),
               scratch.size());
  return scratch.data();
}

}  // namespace quillon::vst2
