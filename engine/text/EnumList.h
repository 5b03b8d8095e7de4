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
// Reentrant, any thread; the iterator allocates its copy of the text, so the audio thread uses the
// free functions only on texts it prepared beforehand (they allocate too).

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class it_enum_list {
 public:
  explicit it_enum_list(std::u16string_view text);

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
  const std::u16string& label() const { return label_; }
  bool isRange() const { return isRange_; }
  std::int32_t rangeHigh() const { return static_cast<std::int32_t>(rangeHigh_); }

 private:
  void advance();
  void advanceInRange();
  void advanceInList();
  void setRangeEntry(std::int64_t index);
  std::int64_t lastRangeValue() const;

  std::u16string listText_;
  std::int64_t index_ = -1;
  std::int64_t value_ = -1;
  std::u16string label_;
  bool isRange_ = false;
  std::int64_t position_ = 0;  // list form: start of the next entry; range form: the low bound
  std::int64_t rangeHigh_ = 0;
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
