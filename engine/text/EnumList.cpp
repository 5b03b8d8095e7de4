#include "engine/text/EnumList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/text/NumberText.h"
#include "engine/text/TextTransforms.h"

namespace quillon {
namespace {

constexpr std::int64_t kMaxEntries = std::numeric_limits<std::int32_t>::max();

std::int64_t wrapInt32(std::int64_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

it_enum_list::it_enum_list(std::u16string_view text) : listText_(text) {
  isRange_ = text.substr(0, 5) == u"range";
  if (!isRange_) return;
  position_ = text.size() > 6 ? StringToInt(text.substr(6), 10) : 0;
  const std::size_t comma = text.find(u',');
  rangeHigh_ = comma == std::u16string_view::npos ? 0 : StringToInt(text.substr(comma + 1), 10);
}

void it_enum_list::First() {
  index_ = -1;
  if (isRange_) {
    value_ = position_ - 1;
  } else {
    position_ = 0;
    value_ = -1;
  }
  advance();
}

void it_enum_list::Next() {
  if (!IsDone()) advance();
}

void it_enum_list::advance() {
  ++index_;
  if (isRange_) {
    advanceInRange();
  } else {
    value_ = wrapInt32(value_ + 1);
    advanceInList();
  }
}

std::int64_t it_enum_list::lastRangeValue() const {
  return std::min(rangeHigh_, position_ + kMaxEntries - 1);
}

void it_enum_list::setRangeEntry(std::int64_t index) {
  index_ = index;
  value_ = position_ + index;
  label_ = IntToString(static_cast<std::int32_t>(value_));
}

void it_enum_list::advanceInRange() {
  if (value_ + 1 > lastRangeValue()) {
    index_ = -1;
    return;
  }
  setRangeEntry(index_);
}

void it_enum_list::advanceInList() {
  const auto size = static_cast<std::int64_t>(listText_.size());
  const std::size_t comma = listText_.find(u',', static_cast<std::size_t>(std::min(position_, size)));
  if (comma == std::u16string::npos && position_ >= size) {
    index_ = -1;
    return;
  }
  const std::int64_t end = comma == std::u16string::npos ? size : static_cast<std::int64_t>(comma);
  std::u16string entry = listText_.substr(position_, end - position_);
  const std::size_t equals = entry.find(u'=');
  if (equals != std::u16string::npos) {
    value_ = StringToInt(std::u16string_view(entry).substr(equals + 1), 10);
    entry.resize(equals);
  }
  position_ = end + 1;
  Trim(entry);
  label_ = std::move(entry);
}

std::int32_t it_enum_list::Size() const {
  if (isRange_) return static_cast<std::int32_t>(std::min(std::abs(rangeHigh_ - position_) + 1, kMaxEntries));
  if (listText_.size() < 2) return 1;
  const auto commas = std::count(listText_.begin() + 1, listText_.end(), u',');
  return static_cast<std::int32_t>(std::min<std::int64_t>(1 + commas, kMaxEntries));
}

bool it_enum_list::FindValue(std::int32_t value) {
  if (isRange_) {
    if (value < position_ || value > lastRangeValue()) {
      index_ = -1;
      return false;
    }
    setRangeEntry(value - position_);
    return true;
  }
  for (First(); !IsDone(); Next())
    if (value_ == value) return true;
  return false;
}

bool it_enum_list::FindIndex(std::int32_t index) {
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
  it_enum_list it(text);
  it.First();
  return it.IsDone() ? 0 : it.value();
}

std::int32_t EnumListLastValue(std::u16string_view text) {
  it_enum_list it(text);
  if (it.isRange()) return it.rangeHigh();
  std::int32_t last = 0;
  for (it.First(); !it.IsDone(); it.Next()) last = it.value();
  return last;
}

std::u16string EnumValueToText(std::u16string_view text, std::int32_t value) {
  it_enum_list it(text);
  if (it.isRange()) return IntToString(value);
  return it.FindValue(value) ? it.label() : std::u16string();
}

float EnumValueToNormalized(std::u16string_view text, std::int32_t value) {
  it_enum_list it(text);
  const std::int32_t n = it.Size();
  if (n < 2 || !it.FindValue(value)) return 0.0f;
  return static_cast<float>(it.index()) / static_cast<float>(n - 1);
}

std::int32_t NormalizedToEnumValue(std::u16string_view text, float normalized) {
  it_enum_list it(text);
  const std::int32_t n = it.Size();
  if (n <= 0) return 0;
  const float product = static_cast<float>(n) * normalized;
  constexpr float kLimit = 2147483648.0f;  // 2^31
  const std::int32_t truncated = (product >= -kLimit && product < kLimit)
                                     ? static_cast<std::int32_t>(product)
                                     : std::numeric_limits<std::int32_t>::min();
  const std::int32_t index = std::clamp(truncated, 0, n - 1);
  return it.FindIndex(index) ? it.value() : 0;
}

bool IsValueInEnumList(std::u16string_view text, std::int32_t value) {
  return it_enum_list(text).FindValue(value);
}

std::int32_t EnumListValueOrFallback(std::u16string_view text, std::int32_t value) {
  return IsValueInEnumList(text, value) ? value : EnumListFirstValue(text);
}

}  // namespace quillon
