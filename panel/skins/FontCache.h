#pragma once
// The fonts text styles draw with, kept for reuse: at most kFontCacheSize entries, newest first,
// matched by face, size and the font bits of the flags; a new entry beyond that drops the oldest.
// Fonts are shared, so a control still holding a dropped font keeps drawing with it. Any GUI
// thread: the entries are kept under a lock (editors of two instances may draw at once).

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "panel/skins/TextStyle.h"
#include "platform/gfx/Font.h"

namespace quillon::skins {

inline constexpr std::size_t kFontCacheSize = 11;

struct CachedFont {
  std::u16string face;
  std::int32_t size = 0;
  std::int32_t flags = 0;                // the style's font bits
  std::shared_ptr<platform::Font> font;  // null when no face could be opened
  std::int32_t averageWidth = 0;         // mean of the extents of "8" and "M"
  std::int32_t averageHeight = 0;
};

// What a style asks of the font engine: generic faces mapped ("serif" -> "Times New Roman",
// "sans-serif" -> "Arial", "cursive" -> "Zapf-Chancery", "fantasy" -> "Western", "monospace" ->
// "Courier New"), others cut to 31 characters; weight 300 for light (which wins), 700 for bold.
platform::FontRequest FontRequestFor(const TextStyle& style);

class FontCache {
 public:
  CachedFont Lookup(const TextStyle& style);
  std::size_t Size() const;
  // Whether an entry for this face, size and flags is held (no entry is made).
  bool Holds(const TextStyle& style) const;

 private:
  mutable std::mutex lock_;
  std::deque<CachedFont> entries_;
};

}  // namespace quillon::skins
