#pragma once
// The module SDK's pin iterator over a GUI pin map (HasGuiPins, not owned: it must outlive the
// iterator): pins in ascending index order, each answering its index, direction and datatype.
// Past the end the getters answer -1. GUI thread only.

#include "engine/sdk3/MpPinIterator.h"

namespace quillon {

class HasGuiPins;

class MpPinIteratorGui final : public qnsdk::MpUnknown<qnsdk::IMpPinIterator> {
 public:
  explicit MpPinIteratorGui(const HasGuiPins& pins) : pins_(pins) {}

  std::int32_t getCount(std::int32_t* count) override;
  std::int32_t first() override;
  std::int32_t next() override;
  std::int32_t getPinId(std::int32_t* id) override;
  std::int32_t getPinDirection(std::int32_t* direction) override;
  std::int32_t getPinDatatype(std::int32_t* datatype) override;

 protected:
  const qnsdk::MpGuid& InterfaceId() const override { return qnsdk::kIidMpPinIterator; }

 private:
  const HasGuiPins& pins_;
  std::int32_t position_ = 0;
};

}  // namespace quillon
