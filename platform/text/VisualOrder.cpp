/*
 * Turns a line of UTF-16 into its code points in the order they are drawn. The line is first split
 * in its own order, and that result is returned as it is when nothing reads from the right or
 * FriBidi fails. Otherwise FriBidi's levels decide the mirroring and the reordering, with parallel
 * arrays all indexed by code point.
 */
#include "platform/text/VisualOrder.h"

#include <fribidi.h>

#include <numeric>

#include "platform/text/CodePoints.h"

namespace quillon::platform {

namespace {

// Every code point below the Hebrew block is read left to right or is neutral.
constexpr char32_t kFirstRightToLeft = 0x0590;

bool ReadFromTheRight(char32_t c) {
  // The cheap comparison comes first, so plain Latin text never reaches FriBidi's type lookup.
  return c >= kFirstRightToLeft && FRIBIDI_IS_RTL(fribidi_get_bidi_type(c));
}

// The line in its own order.
VisualLine Logical(std::u16string_view line) {
  VisualLine visual;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t at = i;
    const char32_t c = NextCodePoint(line, i);
    visual.chars.push_back(
        {static_cast<std::int32_t>(at), static_cast<std::int32_t>(i - at), c, false});
  }
  return visual;
}

}  // namespace

bool HasRightToLeft(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (ReadFromTheRight(NextCodePoint(text, i))) return true;
  return false;
}

VisualLine VisualOrder(std::u16string_view line) {
  VisualLine visual = Logical(line);
  if (!HasRightToLeft(line)) return visual;
  std::vector<ShownChar>& chars = visual.chars;
  const auto n = static_cast<FriBidiStrIndex>(chars.size());
  std::vector<FriBidiChar> text(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) text[i] = chars[i].shown;
  std::vector<FriBidiCharType> types(chars.size());
  fribidi_get_bidi_types(text.data(), n, types.data());
  std::vector<FriBidiBracketType> brackets(chars.size());
  fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
  std::vector<FriBidiLevel> levels(chars.size());
  // A neutral start lets the first strong letter decide; the call below replaces it with the
  // direction found.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  std::vector<FriBidiStrIndex> order(chars.size());
  // The reordering permutes whatever this map holds, so it must start as the identity.
  std::iota(order.begin(), order.end(), 0);
  // Both fail only when FriBidi runs out of memory: the line is then shown in its own order.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                          levels.data()) == 0)
    return visual;
  // Mirrors only the copy in `text`; `visual` keeps the original characters for the fallback
  // return below.
  fribidi_shape_mirroring(levels.data(), n, text.data());
  if (fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(),
                           nullptr, order.data()) == 0)
    return visual;
  VisualLine reordered;
  reordered.rightToLeft = FRIBIDI_IS_RTL(direction);
  reordered.chars.reserve(chars.size());
  // `order` gives the logical place for each shown place: a Latin letter followed by two Hebrew
  // ones comes out as 0, 2, 1.
  for (const FriBidiStrIndex logical : order) {
    ShownChar c = chars[static_cast<std::size_t>(logical)];
    c.shown = text[static_cast<std::size_t>(logical)];
    c.rightToLeft = FRIBIDI_LEVEL_IS_RTL(levels[static_cast<std::size_t>(logical)]);
    reordered.chars.push_back(c);
  }
  return reordered;
}

}  // namespace quillon::platform
