/*
 * Files pins in a sorted map and serves them by index or by position, which differ as soon as the
 * indices have gaps. The iterator handed out here walks by position.
 */
#include "panel/pins/HasGuiPins.h"

#include <iterator>

#include "engine/sdk3/MpPinIterator.h"
#include "panel/pins/IGuiPin.h"
#include "panel/pins/MpPinIteratorGui.h"

namespace quillon {

HasGuiPins::~HasGuiPins() {
  for (auto& [index, entry] : pins_)
    if (entry.owned) delete entry.pin;
  pins_.clear();
}

bool HasGuiPins::AddPin(std::int32_t index, IGuiPin* pin, bool owned) {
  return pin != nullptr && pins_.emplace(index, Entry{pin, owned}).second;
}

IGuiPin* HasGuiPins::FindPin(std::int32_t index) const {
  const auto it = pins_.find(index);
  return it == pins_.end() ? nullptr : it->second.pin;
}

// With pins filed under 2, 5 and 9, n = 1 gives index 5, while n = 3 gives null and leaves *index
// alone, so callers preset it to -1.
const HasGuiPins::Entry* HasGuiPins::EntryAt(std::int32_t n, std::int32_t* index) const {
  if (n < 0 || n >= PinCount()) return nullptr;
  const auto it = std::next(pins_.begin(), n);
  *index = it->first;
  return &it->second;
}

IGuiPin* HasGuiPins::PinAt(std::int32_t n) const {
  std::int32_t index = -1;
  const Entry* entry = EntryAt(n, &index);
  return entry ? entry->pin : nullptr;
}

std::int32_t HasGuiPins::PinIndexAt(std::int32_t n) const {
  std::int32_t index = -1;
  EntryAt(n, &index);
  return index;
}

std::int32_t HasGuiPins::CreatePinIterator(void** object) {
  return qnsdk::HandOut(new MpPinIteratorGui(*this), object);
}

}  // namespace quillon
