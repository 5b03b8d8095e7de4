#pragma once
// The iterator over the clones of a newer-SDK module (one per voice) that the audio host hands
// its DSP part: each step gives a clone's audio interface, without a reference. Holds no
// references to the clones. Reference counted (MpUnknown): handed out through its own
// queryInterface, so the receiver holds the only reference. Audio thread, or wherever the part
// calls from.

#include <cstdint>

#include "engine/sdk3/MpPinIterator.h"

namespace quillon {

class ug_base;
class ug_plugin3;

class Sdk3CloneIterator final : public qnsdk::MpUnknown<qnsdk::IMpCloneIterator> {
 public:
  // `first` is the first wrapper of the clone chain.
  explicit Sdk3CloneIterator(ug_plugin3* first) : first_(first) {}
  std::int32_t first() override;
  std::int32_t next(qnsdk::IMpUnknown** clone) override;

 protected:
  const qnsdk::MpGuid& InterfaceId() const override { return qnsdk::kIidMpCloneIterator; }

 private:
  ug_plugin3* first_;
  ug_base* current_ = nullptr;
};

}  // namespace quillon
