/*
 * Walks the entries of a list or range text and converts between values, labels and normalized
 * positions. A cursor keeps a view of the text; First resets it and advance moves it, with index_
 * at -1 meaning done. List entries are parsed one after another, since a value can depend on the
 * entry before, while range entries are computed directly from the low bound. The free functions
 * each build a short-lived cursor on the text.
 */
#include "engine/text/EnumList.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "engine/text/NumberText.h"
#include "engine/text/TextTransforms.h"

namespace quillon {
namespace {

// Keeps every range index, at most 2^31 - 2, within the int32 that index() returns.
constexpr std::int64_t kMaxEntries = std::numeric_limits<std::int32_t>::max();

std::u16string_view trimmed(std::u16string_view text) {
  while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsCSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

EnumListCursor::EnumListCursor(std::u16string_view text) : listText_(text) {
  // Only the first five characters are compared, and case matters, so a list whose first label
  // begins with "range" is also taken as a range.
  isRange_ = text.substr(0, 5) == u"range";
  if (!isRange_) return;
  // The length test is needed because substr(6) throws on a text of five characters.
  position_ = text.size() > 6 ? StringToInt(text.substr(6), 10) : 0;
  const std::size_t comma = text.find(u',');
  rangeHigh_ = comma == std::u16string_view::npos ? 0 : StringToInt(text.substr(comma + 1), 10);
}

void EnumListCursor::First() {
  index_ = -1;
  if (isRange_) {
    // One below the low bound, so that advance tests the low bound itself; a reversed range such
    // as "range 5,3" is then done at once.
    value_ = position_ - 1;
  } else {
    position_ = 0;
    value_ = -1;
  }
  advance();
}

void EnumListCursor::Next() {
  if (!IsDone()) advance();
}

void EnumListCursor::advance() {
  ++index_;
  if (!isRange_) {
    // Provisional: advanceInList replaces it when the entry has its own number. "A,B=5,C" gives 0,
    // 5 and 6.
    value_ = static_cast<std::int32_t>(value_ + 1);  // wraps like the int32 it is
    advanceInList();
  } else if (value_ + 1 > lastRangeValue()) {
    index_ = -1;
  } else {
    setRangeEntry(index_);
  }
}

std::int64_t EnumListCursor::lastRangeValue() const {
  // Computed in 64 bits, so a low bound near the top of int32 does not overflow.
  return std::min(rangeHigh_, position_ + kMaxEntries - 1);
}

void EnumListCursor::setRangeEntry(std::int64_t index) {
  index_ = index;
  value_ = position_ + index;
  // Enough for "-2147483648", which takes 11 characters.
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, value_).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  std::copy(static_cast<const char*>(digits), end, rangeLabel_.begin());
  // Views this cursor's own buffer, which the next range entry overwrites.
  label_ = std::u16string_view(rangeLabel_.data(), length);
}

void EnumListCursor::advanceInList() {
  const auto size = static_cast<std::int64_t>(listText_.size());
  // After the last entry position_ is one past the text size; the limit keeps find and substr
  // within the text.
  const std::size_t start = static_cast<std::size_t>(std::min(position_, size));
  const std::size_t comma = listText_.find(u',', start);
  // A trailing comma leaves position_ equal to size and ends here, but an empty entry between two
  // commas still counts and takes a value.
  if (comma == std::u16string_view::npos && position_ >= size) {
    index_ = -1;
    return;
  }
  const std::size_t end = comma == std::u16string_view::npos ? listText_.size() : comma;
  std::u16string_view entry = listText_.substr(start, end - start);
  const std::size_t equals = entry.find(u'=');
  if (equals != std::u16string_view::npos) {
    value_ = StringToInt(entry.substr(equals + 1), 10);
    entry = entry.substr(0, equals);
  }
  position_ = static_cast<std::int64_t>(end) + 1;
  label_ = trimmed(entry);
}

std::int32_t EnumListCursor::Size() const {
  if (isRange_)
    return static_cast<std::int32_t>(std::min(std::abs(rangeHigh_ - position_) + 1, kMaxEntries));
  if (listText_.size() < 2) return 1;
  const auto commas = std::count(listText_.begin() + 1, listText_.end(), u',');
  return static_cast<std::int32_t>(std::min<std::int64_t>(1 + commas, kMaxEntries));
}

bool EnumListCursor::FindValue(std::int32_t value) {
  if (isRange_) {
    if (value < position_ || value > lastRangeValue()) {
      index_ = -1;
      return false;
    }
    // Jumps without walking: in "range 3,10" the value 5 has index 2.
    setRangeEntry(value - position_);
    return true;
  }
  // Must walk from the start, as values may be out of order; with duplicates the first entry wins.
  // A failed search leaves the cursor done.
  for (First(); !IsDone(); Next())
    if (value_ == value) return true;
  return false;
}

bool EnumListCursor::FindIndex(std::int32_t index) {
  if (isRange_) {
    if (index < 0 || index > lastRangeValue() - position_) {
      index_ = -1;
      return false;
    }
    setRangeEntry(index);
    return true;
  }
  for (First(); !IsDone(); Next())
    if (index_ == index) return true;
  return false;
}

std::int32_t EnumListFirstValue(std::u16string_view text) {
  EnumListCursor it(text);
  it.First();
  return it.IsDone() ? 0 : it.value();
}

std::int32_t EnumListLastValue(std::u16string_view text) {
  EnumListCursor it(text);
  if (it.isRange()) return it.rangeHigh();
  std::int32_t last = 0;
  for (it.First(); !it.IsDone(); it.Next()) last = it.value();
  return last;
}

std::u16string EnumValueToText(std::u16string_view text, std::int32_t value) {
  EnumListCursor it(text);
  if (it.isRange()) return IntToString(value);
  return it.FindValue(value) ? std::u16string(it.label()) : std::u16string();
}

float EnumValueToNormalized(std::u16string_view text, std::int32_t value) {
  EnumListCursor it(text);
  const std::int32_t n = it.Size();
  if (n < 2 || !it.FindValue(value)) return 0.0f;
  // The last index maps to 1: in "A,B,C" the value 1 gives 1 / 2 = 0.5.
  return static_cast<float>(it.index()) / static_cast<float>(n - 1);
}

std::int32_t NormalizedToEnumValue(std::u16string_view text, float normalized) {
  EnumListCursor it(text);
  const std::int32_t n = it.Size();
  if (n <= 0) return 0;
  const float product = static_cast<float>(n) * normalized;
  constexpr float kLimit = 2147483648.0f;  // 2^31
  // Tested before the cast, which is undefined outside int32. NaN fails both comparisons and, like
  // a product that is too large, ends up at index 0 after the clamp.
  const std::int32_t truncated = (product >= -kLimit && product < kLimit)
                                     ? static_cast<std::int32_t>(product)
                                     : std::numeric_limits<std::int32_t>::min();
  // With three entries 0.5 gives 1.5 and index 1, while 1.0 gives 3 and is limited to index 2.
  const std::int32_t index = std::clamp(truncated, 0, n - 1);
  return it.FindIndex(index) ? it.value() : 0;
}

bool IsValueInEnumList(std::u16string_view text, std::int32_t value) {
  return EnumListCursor(text).FindValue(value);
}

std::int32_t EnumListValueOrFallback(std::u16string_view text, std::int32_t value) {
  return IsValueInEnumList(text, value) ? value : EnumListFirstValue(text);
}

}  // namespace quillon
