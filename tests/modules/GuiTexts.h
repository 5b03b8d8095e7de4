#pragma once
// Reading back the texts modules send to the GUI: "prnt" (int32 count, UTF-16 units) and "mbox"
// (the same, then int32 box flags). Test thread only.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/queue/QueMessages.h"
#include "tests/support/FakeShell.h"

namespace quillon::test {

inline std::u16string PayloadText(const GuiMessage& m) {
  std::int32_t n = 0;
  if (m.payload.size() < 4) return {};
  std::memcpy(&n, m.payload.data(), 4);
  if (n < 0 || m.payload.size() < 4 + 2 * static_cast<std::size_t>(n)) return u"<damaged>";
  std::u16string text(static_cast<std::size_t>(n), u'\0');
  std::memcpy(text.data(), m.payload.data() + 4, 2 * text.size());
  return text;
}

// The texts of the messages with `id`, in order.
inline std::vector<std::u16string> TextsOf(const std::vector<GuiMessage>& messages,
                                           std::int32_t id) {
  std::vector<std::u16string> texts;
  for (const GuiMessage& m : messages)
    if (m.id == id) texts.push_back(PayloadText(m));
  return texts;
}

inline int CountOf(const std::vector<GuiMessage>& messages, std::int32_t id) {
  int n = 0;
  for (const GuiMessage& m : messages) n += m.id == id;
  return n;
}

}  // namespace quillon::test
