#pragma once
// What both hosts of a newer-SDK module (its audio part's and its GUI part's) answer through the
// module's out-parameters: the host's name and single values. Any thread.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon::qnsdk {

inline constexpr char16_t kHostId[] = u"Quillon";

// Copies `text` into a buffer of maxChars units, the terminator included, cutting what does not
// fit; kMpFail without a buffer.
inline std::int32_t CopyText(std::u16string_view text, std::int32_t maxChars, char16_t* out) {
  if (!out || maxChars < 1) return kMpFail;
  const auto n = std::min(text.size(), static_cast<std::size_t>(maxChars - 1));
  std::copy_n(text.begin(), n, out);
  out[n] = u'\0';
  return kMpOk;
}

// `value` into the module's `out`; kMpFail when it gave no place for it.
template <class T, class V>
std::int32_t Answer(T* out, V value) {
  if (!out) return kMpFail;
  *out = static_cast<T>(value);
  return kMpOk;
}

}  // namespace quillon::qnsdk
