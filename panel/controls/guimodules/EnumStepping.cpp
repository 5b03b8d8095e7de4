/*
 * Finds the value one step up or down from a given one in an enum list. A range is solved by
 * arithmetic and other lists by one walk; both yield the same four neighbours, from which
 * StepEnumValue picks by direction and wrap.
 */
#include "panel/controls/guimodules/EnumStepping.h"

#include "engine/text/EnumList.h"

namespace quillon {
namespace {

struct Neighbours {
  std::int32_t first = 0;
  std::int32_t last = 0;
  std::int32_t next = 0;
  std::int32_t previous = 0;
};

Neighbours OfRange(std::int32_t low, std::int32_t high, std::int32_t value) {
  // A value outside the range enters at an end: with 1 to 5, 9 steps up to 1 and down to 5.
  if (value < low || value > high) return {low, high, low, high};
  return {low, high, value == high ? high : value + 1, value == low ? low : value - 1};
}

// Expects the cursor on an existing first entry. Repeated values are stepped over: in 3, 7, 7, 9
// the value 7 has previous 3, from its first match, and next 9, from its last.
Neighbours OfList(EnumListCursor& entry, std::int32_t value) {
  Neighbours n;
  n.first = entry.value();
  bool seen = false;
  bool afterLastMatch = false;
  std::int32_t before = n.first;
  for (; !entry.IsDone(); entry.Next()) {
    const std::int32_t v = entry.value();
    if (afterLastMatch) n.next = v;
    afterLastMatch = v == value;
    if (afterLastMatch && !seen) {
      seen = true;
      n.previous = entry.index() == 0 ? n.first : before;
    }
    if (afterLastMatch) n.next = v;
    before = v;
    n.last = v;
  }
  if (!seen) {
    n.next = n.first;
    n.previous = n.last;
  }
  return n;
}

}  // namespace

std::optional<std::int32_t> StepEnumValue(std::u16string_view list, std::int32_t value,
                                          StepDirection direction, bool wrap) {
  EnumListCursor entry(list);
  entry.First();
  if (entry.IsDone()) return std::nullopt;
  const Neighbours n = entry.isRange() && entry.value() <= entry.rangeHigh()
                           ? OfRange(entry.value(), entry.rangeHigh(), value)
                           : OfList(entry, value);
  // Without wrap, n.next at the last entry is the value itself, so stepping stops there.
  if (direction == StepDirection::increment) return value == n.last && wrap ? n.first : n.next;
  return value == n.first && wrap ? n.last : n.previous;
}

}  // namespace quillon
