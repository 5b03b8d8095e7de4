#pragma once
// Text written into buffers the host owns. A plug-in's text getters fill a std::string; the
// dispatcher copies it into the host's buffer cut to the capacity below, so no text the project
// holds can write past what the host gave. Any thread.

#include "platform/vst2/Records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace quillon::vst2 {

// Bytes written at most into each kind of host buffer, terminating zero included. Hosts give at
// least 64 bytes for parameter texts in practice although the interface's own limit is 8.
inline constexpr std::size_t kParamTextCapacity = 32;
inline constexpr std::size_t kProgramNameCapacity = kVstMaxProgNameLen;
inline constexpr std::size_t kEffectNameCapacity = kVstMaxEffectNameLen;
inline constexpr std::size_t kVendorTextCapacity = 32;
inline constexpr std::size_t kPinLabelCapacity = kVstMaxLabelLen;
inline constexpr std::size_t kPinShortLabelCapacity = kVstMaxShortLabelLen;

// Size of the buffer texts from the host are read into: at most 255 characters and a zero.
inline constexpr std::size_t kTextScratchSize = 256;

// Copies at most capacity - 1 bytes of `text` and a terminating zero into `dest`, never cutting a
// UTF-8 sequence in two. A zero capacity writes nothing.
void copyHostText(char* dest, std::string_view text, std::size_t capacity) noexcept;

// Copies the host's zero-terminated text into `scratch`, cut to kTextScratchSize - 1 bytes, and
// answers the copy; "" for a null `src`.
const char* readHostText(const void* src, std::array<char, kTextScratchSize>& scratch) noexcept;

// Lets `fill` write a std::string and copies it into `dest` cut to `capacity` (the host's
// buffer is terminated even when `fill` throws). Answers what `fill` answers (0 for a void
// fill), 0 for a null `dest`.
template <class Fill>
std::intptr_t writeHostText(void* dest, std::size_t capacity, Fill&& fill) {
  if (dest == nullptr || capacity == 0) return 0;
  auto* out = static_cast<char*>(dest);
  out[0] = 0;
  std::string text;
  std::intptr_t answer = 0;
  if constexpr (std::is_void_v<decltype(fill(text))>) {
    fill(text);
  } else {
    answer = static_cast<std::intptr_t>(fill(text));
  }
  copyHostText(out, text, capacity);
  return answer;
}

}  // namespace quillon::vst2
