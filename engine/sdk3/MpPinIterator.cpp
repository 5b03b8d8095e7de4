/*
 * Walks a module's plugs by index, with the getters reading from the plug at the current position.
 * The plug count is asked for on each call, not cached, so the bounds check follows the list as it
 * stands. Getters can be called at any position: without a pin they fail.
 */
#include "engine/sdk3/MpPinIterator.h"

#include "engine/module/UPlug.h"
#include "engine/module/ug_base.h"

namespace quillon::qnsdk {

namespace {
constexpr std::int32_t kEnd = -1;

// Writes the value (when the caller gave somewhere to write it); fails at the end.
std::int32_t Answer(std::int32_t* out, std::int32_t value) {
  if (out == nullptr) return kMpFail;
  *out = value;
  // The end marker doubles as the failure test, so a plug field that is itself -1 is written out
  // but reported as a failure.
  return value == kEnd ? kMpFail : kMpOk;
}

std::int32_t PlugCount(const ug_base& module) {
  return static_cast<std::int32_t>(module.Plugs().size());
}
}  // namespace

bool MpPinIterator::AtPin() const { return position_ >= 0 && position_ < PlugCount(module_); }

const UPlug* MpPinIterator::Current() const {
  return AtPin() ? module_.Plugs()[static_cast<std::size_t>(position_)].get() : nullptr;
}

std::int32_t MpPinIterator::getCount(std::int32_t* count) {
  if (count == nullptr) return kMpFail;
  *count = PlugCount(module_);
  return kMpOk;
}

std::int32_t MpPinIterator::first() {
  position_ = 0;
  return AtPin() ? kMpOk : kEnd;
}

std::int32_t MpPinIterator::next() {
  // Stops one past the last pin, so repeated calls cannot run further. From the initial -1 it
  // lands on pin 0, as first does.
  if (position_ < PlugCount(module_)) ++position_;
  return AtPin() ? kMpOk : kEnd;
}

std::int32_t MpPinIterator::getPinId(std::int32_t* id) {
  const UPlug* plug = Current();
  return Answer(id, plug ? plug->id : kEnd);
}

std::int32_t MpPinIterator::getPinDirection(std::int32_t* direction) {
  const UPlug* plug = Current();
  return Answer(direction, plug ? plug->direction : kEnd);
}

std::int32_t MpPinIterator::getPinDatatype(std::int32_t* datatype) {
  const UPlug* plug = Current();
  return Answer(datatype, plug ? plug->datatype : kEnd);
}

}  // namespace quillon::qnsdk
