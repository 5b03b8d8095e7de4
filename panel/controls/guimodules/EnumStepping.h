#pragma once
// One step through an item list from a value, as the incrementors take it. Increment from the
// last value goes to the first with wrap and stays otherwise; decrement from the first goes to
// the last with wrap and stays otherwise. In between, next is the entry after the last entry
// holding the value and previous the entry before the first one; a value the list lacks steps to
// the first entry (increment) or the last (decrement). "range" lists step arithmetically, so a
// list of any length costs the same. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillon {

enum class StepDirection { increment, decrement };

// The new value; nullopt for a list without entries.
std::optional<std::int32_t> StepEnumValue(std::u16string_view list, std::int32_t value,
                                          StepDirection direction, bool wrap);

}  // namespace quillon
