/*
 * Walks the pin map by a position instead of a map iterator, so every call looks the current pin
 * up afresh and no stored iterator can go stale.
 */
#include "panel/pins/MpPinIteratorGui.h"

#include "panel/pins/HasGuiPins.h"
#include "panel/pins/IGuiPin.h"

namespace quillon {

namespace {
constexpr std::int32_t kEnd = -1;

// Past the end the value is still written, but the status is a failure; a null out fails with
// nothing written.
std::int32_t Answer(std::int32_t* out, std::int32_t value, bool atPin) {
  if (out == nullptr) return qnsdk::kMpFail;
  *out = value;
  return atPin ? qnsdk::kMpOk : qnsdk::kMpFail;
}
}  // namespace

std::int32_t MpPinIteratorGui::getCount(std::int32_t* count) {
  return Answer(count, pins_.PinCount(), true);
}

std::int32_t MpPinIteratorGui::first() {
  position_ = 0;
  return pins_.PinCount() == 0 ? kEnd : qnsdk::kMpOk;
}

std::int32_t MpPinIteratorGui::next() {
  // Stops at the count: with 3 pins the position goes 0, 1, 2, 3 and stays at 3, where the lookups
  // find no pin.
  if (position_ < pins_.PinCount()) ++position_;
  return position_ >= pins_.PinCount() ? kEnd : qnsdk::kMpOk;
}

std::int32_t MpPinIteratorGui::getPinId(std::int32_t* id) {
  // The pin decides the status, since an index of -1 could also be a filed one.
  return Answer(id, pins_.PinIndexAt(position_), pins_.PinAt(position_) != nullptr);
}

std::int32_t MpPinIteratorGui::getPinDirection(std::int32_t* direction) {
  const IGuiPin* pin = pins_.PinAt(position_);
  return Answer(direction, pin ? pin->GetDirection() : kEnd, pin != nullptr);
}

std::int32_t MpPinIteratorGui::getPinDatatype(std::int32_t* datatype) {
  const IGuiPin* pin = pins_.PinAt(position_);
  return Answer(datatype, pin ? pin->GetDatatype() : kEnd, pin != nullptr);
}

}  // namespace quillon
