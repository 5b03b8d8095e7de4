/*
 * Lets a DSP part walk the clones of its module and the plugs of its wrapper, with a bare position
 * as the only state. The clone iterator hands out a part and steps on in the same call, so first()
 * must come before next(). The plug iterator stands on a plug after first() and is read through
 * getters that share Answer.
 */
#include "engine/sdk3/Sdk3Iterators.h"

#include "engine/sdk3/ug_plugin3.h"

namespace quillon {

std::int32_t Sdk3CloneIterator::first() {
  current_ = first_;
  return qnsdk::kMpOk;
}

std::int32_t Sdk3CloneIterator::next(qnsdk::IMpUnknown** clone) {
  // Before first() and past the last clone this still answers kMpOk and leaves *clone untouched,
  // so the result code does not show the end.
  if (!current_) return qnsdk::kMpOk;
  if (clone) {
    auto* wrapper = dynamic_cast<ug_plugin3*>(current_);
    *clone = wrapper ? wrapper->Module() : nullptr;
  }
  current_ = current_->NextClone();
  return qnsdk::kMpOk;
}

std::int32_t Sdk3PlugIterator::getCount(std::int32_t* count) {
  if (count) *count = static_cast<std::int32_t>(module_.Plugs().size());
  return qnsdk::kMpOk;
}

std::int32_t Sdk3PlugIterator::first() {
  position_ = 0;
  return module_.Plugs().empty() ? qnsdk::kMpFail : qnsdk::kMpOk;
}

std::int32_t Sdk3PlugIterator::next() {
  // The position stops at the plug count: with 2 plugs, calls after first() answer kMpOk, kMpFail,
  // kMpFail.
  if (position_ < module_.Plugs().size()) ++position_;
  return position_ < module_.Plugs().size() ? qnsdk::kMpOk : qnsdk::kMpFail;
}

template <class Field>
std::int32_t Sdk3PlugIterator::Answer(std::int32_t* out, Field field) const {
  const bool valid = position_ < module_.Plugs().size();
  if (out) *out = valid ? field(*module_.Plugs()[position_]) : -1;
  return valid ? qnsdk::kMpOk : qnsdk::kMpFail;
}

std::int32_t Sdk3PlugIterator::getPinId(std::int32_t* id) {
  return Answer(id, [](const UPlug& plug) { return plug.id; });
}

std::int32_t Sdk3PlugIterator::getPinDirection(std::int32_t* direction) {
  return Answer(direction, [](const UPlug& plug) { return plug.direction; });
}

std::int32_t Sdk3PlugIterator::getPinDatatype(std::int32_t* datatype) {
  return Answer(datatype, [](const UPlug& plug) { return plug.datatype; });
}

}  // namespace quillon
