#pragma once
// Enum-list text and its iterator.
//
// List form: entries separated by commas, each "label" or "label=value". Labels are trimmed; a
// value is the decimal integer after the first '=' (0 when no number follows). An entry without
// '=' takes the previous value plus 1, the first one 0. A trailing comma adds no entry.
// Range form: "range" then one skipped character, the low bound, a comma and the high bound
// ("range 0,12"); the entries are the integers from low to high labelled with their decimal text.
// At most 2^31 - 1 entries of a range are visited.
//
// Reentrant, any thread. EnumListCursor and every free function except EnumValueToText allocate
// nothing, so the audio thread may use them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// Walks an enum-list text that outlives it.
class EnumListCursor {
 public:
  explicit EnumListCursor(std::u16string_view text);

  // Restarts and moves to the first entry.
  void First();
  // Moves to the next entry; index() becomes -1 after the last. Does nothing when done.
  void Next();
  bool IsDone() const { return index_ == -1; }

  // Range form |high - low| + 1 (at most 2^31 - 1); list form: 1 for a text shorter than two
  // characters, else 1 + the commas after the first character. An empty text counts 1 but has no
  // entries.
  std::int32_t Size() const;
  // Restart and advance to the entry with that value (or index); false when there is none.
  bool FindValue(std::int32_t value);
  bool FindIndex(std::int32_t index);

  std::int32_t index() const { return static_cast<std::int32_t>(index_); }
  std::int32_t value() const { return static_cast<std::int32_t>(value_); }
  // Valid until the cursor moves.
  std::u16string_view label() const { return label_; }
  bool isRange() const { return isRange_; }
  std::int32_t rangeHigh() const { return static_cast<std::int32_t>(rangeHigh_); }

 private:
  void advance();
  void advanceInList();
  void setRangeEntry(std::int64_t index);
  std::int64_t lastRangeValue() const;

  std::u16string_view listText_;
  std::int64_t index_ = -1;
  std::int64_t value_ = -1;
  std::u16string_view label_;
  bool isRange_ = false;
  std::int64_t position_ = 0;  // list form: start of the next entry; range form: the low bound
  std::int64_t rangeHigh_ = 0;
  std::array<char16_t, 16> rangeLabel_{};
};

namespace detail {
struct EnumListText {
  std::u16string listText;
};
}  // namespace detail

// The iterator over its own copy of the text. Not copyable: the cursor points into the copy.
class it_enum_list : private detail::EnumListText, public EnumListCursor {
 public:
  explicit it_enum_list(std::u16string_view text)
      : detail::EnumListText{std::u16string(text)}, EnumListCursor(listText) {}
  it_enum_list(const it_enum_list&) = delete;
  it_enum_list& operator=(const it_enum_list&) = delete;
};

// The first entry's value; 0 for a list without entries.
std::int32_t EnumListFirstValue(std::u16string_view text);
// Range form the high bound; list form the last entry's value (0 without entries).
std::int32_t EnumListLastValue(std::u16string_view text);
// Range form the decimal text of the value (bounds not checked); list form the label of the first
// entry with the value, "" when none has it.
std::u16string EnumValueToText(std::u16string_view text, std::int32_t value);
// index / (Size - 1); 0 when Size < 2 or no entry has the value.
float EnumValueToNormalized(std::u16string_view text, std::int32_t value);
// i := Size x normalized truncated (NaN and values beyond int32 count as the lowest int32),
// limited to 0..Size - 1; the value of the entry with index i, 0 when there is no such entry
// (an empty list, a trailing comma, a reversed range).
std::int32_t NormalizedToEnumValue(std::u16string_view text, float normalized);
bool IsValueInEnumList(std::u16string_view text, std::int32_t value);
// The value when the list has it, else the first entry's value (0 without entries).
std::int32_t EnumListValueOrFallback(std::u16string_view text, std::int32_t value);

}  // namespace quillon
