#pragma once
// The iterators the audio host hands a newer-SDK DSP part: over the clones of its module (one per
// voice) and over the wrapper's plugs. Reference counted: made with a count of 0 and handed out
// through queryInterface, so the receiver holds the only reference and its release deletes them.
// Neither holds references to what it walks. Audio thread, or wherever the part calls from.

#include <cstdint>

#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon {

class ug_base;
class ug_plugin3;

// The reference count and queryInterface for one interface (and IMpUnknown).
template <class Interface, const qnsdk::MpGuid& kIid>
class Sdk3Counted : public Interface {
 public:
  virtual ~Sdk3Counted() = default;
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override {
    if (!object) return qnsdk::kMpFail;
    if (iid == kIid || iid == qnsdk::kIidMpUnknown) {
      *object = static_cast<Interface*>(this);
      addRef();
      return qnsdk::kMpOk;
    }
    *object = nullptr;
    return qnsdk::kMpNoSupport;
  }
  std::int32_t addRef() override { return ++references_; }
  std::int32_t release() override {
    if (--references_ > 0) return references_;
    delete this;
    return 0;
  }

 private:
  std::int32_t references_ = 0;
};

class Sdk3CloneIterator final
    : public Sdk3Counted<qnsdk::IMpCloneIterator, qnsdk::kIidMpCloneIterator> {
 public:
  // `first` is the first wrapper of the clone chain.
  explicit Sdk3CloneIterator(ug_plugin3* first) : first_(first) {}
  std::int32_t first() override;
  std::int32_t next(qnsdk::IMpUnknown** clone) override;

 private:
  ug_plugin3* first_;
  ug_base* current_ = nullptr;
};

// The wrapper's plugs in plug order: id, direction (0 in, 1 out) and datatype code. Past the end
// the getters answer -1 and write -1.
class Sdk3PlugIterator final : public Sdk3Counted<qnsdk::IMpPinIterator, qnsdk::kIidMpPinIterator> {
 public:
  explicit Sdk3PlugIterator(const ug_base& module) : module_(module) {}
  std::int32_t getCount(std::int32_t* count) override;
  std::int32_t first() override;
  std::int32_t next() override;
  std::int32_t getPinId(std::int32_t* id) override;
  std::int32_t getPinDirection(std::int32_t* direction) override;
  std::int32_t getPinDatatype(std::int32_t* datatype) override;

 private:
  template <class Field>
  std::int32_t Answer(std::int32_t* out, Field field) const;

  const ug_base& module_;
  std::size_t position_ = 0;
};

}  // namespace quillon
