/*
 * Turns text styles into fonts and keeps the results. Lookup searches the entries under the lock
 * and, on a miss, opens a font from what FontRequestFor returns, measures it and puts it at the
 * front. Hits do not reorder the entries, so age counts from creation, not from last use.
 */
#include "panel/skins/FontCache.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text/TextCodec.h"

namespace quillon::skins {

namespace {

constexpr std::size_t kMaxFaceLength = 31;

// The entry's flags were masked when stored, so only the style's need it; styles that differ just
// in colour share a font.
bool Matches(const CachedFont& entry, const TextStyle& style) {
  return entry.face == style.face && entry.size == style.size &&
         entry.flags == (style.flags & kStyleFontBits);
}

}  // namespace

platform::FontRequest FontRequestFor(const TextStyle& style) {
  static const std::array<std::pair<std::u16string_view, const char*>, 5> kGeneric = {{
      {u"serif", "Times New Roman"},
      {u"sans-serif", "Arial"},
      {u"cursive", "Zapf-Chancery"},
      {u"fantasy", "Western"},
      {u"monospace", "Courier New"},
  }};
  platform::FontRequest request;
  request.family = platform::Utf16ToUtf8(std::u16string_view(style.face).substr(0, kMaxFaceLength));
  // Compares the whole face, not the cut one, and case counts.
  for (const auto& [generic, face] : kGeneric)
    if (style.face == generic) request.family = face;
  request.pixelHeight = style.size;
  request.weight = (style.flags & kStyleLight) ? 300 : (style.flags & kStyleBold) ? 700 : 0;
  request.italic = (style.flags & kStyleItalic) != 0;
  request.underline = (style.flags & kStyleUnderline) != 0;
  return request;
}

std::size_t FontCache::Size() const {
  std::lock_guard lock(lock_);
  return entries_.size();
}

bool FontCache::Holds(const TextStyle& style) const {
  std::lock_guard lock(lock_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const CachedFont& e) { return Matches(e, style); });
}

CachedFont FontCache::Lookup(const TextStyle& style) {
  std::lock_guard lock(lock_);
  for (const CachedFont& entry : entries_)
    if (Matches(entry, style)) return entry;
  if (entries_.size() >= kFontCacheSize) entries_.pop_back();
  CachedFont entry{style.face,
                   style.size,
                   style.flags & kStyleFontBits,
                   platform::Font::Create(FontRequestFor(style)),
                   0,
                   0};
  // An entry without a font is kept too, with both averages 0, so a face that cannot be opened is
  // not tried again while the entry lasts.
  if (entry.font) {
    const platform::POINT eight = entry.font->TextExtent(u"8");
    const platform::POINT em = entry.font->TextExtent(u"M");
    entry.averageWidth = (eight.x + em.x) / 2;
    entry.averageHeight = (eight.y + em.y) / 2;
  }
  entries_.push_front(entry);
  return entry;
}

}  // namespace quillon::skins
