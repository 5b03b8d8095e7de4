/*
 * Follows the NextClone links from the stored first wrapper, one clone for each next call.
 */
#include "engine/sdk3/Sdk3CloneIterator.h"

#include "engine/sdk3/ug_plugin3.h"

namespace quillon {

std::int32_t Sdk3CloneIterator::first() {
  current_ = first_;
  return qnsdk::kMpOk;
}

std::int32_t Sdk3CloneIterator::next(qnsdk::IMpUnknown** clone) {
  // Before first() or past the end, this succeeds and leaves *clone unwritten.
  if (!current_) return qnsdk::kMpOk;
  if (clone) {
    auto* wrapper = dynamic_cast<ug_plugin3*>(current_);
    *clone = wrapper ? wrapper->Module() : nullptr;
  }
  current_ = current_->NextClone();
  return qnsdk::kMpOk;
}

}  // namespace quillon
