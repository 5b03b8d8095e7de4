#pragma once
// The module SDK's pin iterator (IMpPinIterator) and the reference counting its objects share,
// with the DSP-side iterator over the plugs of a module. An iterator starts with no reference and
// is handed out through its own queryInterface, so the receiver holds the only one; the last
// release deletes it. Getters with no current pin answer -1 (the end is never dereferenced).
// Called on the thread of the module it walks.

#include <cstdint>

#include "engine/sdk3/Sdk3Interfaces.h"

namespace quillon {
class UPlug;
class ug_base;
}  // namespace quillon

namespace quillon::qnsdk {

inline constexpr MpGuid kIidMpPinIterator{
    0x647969F3, 0x6C79, 0x4C59, {0x8C, 0x1E, 0x4A, 0x2F, 0x37, 0x5D, 0x19, 0x4B}};

class IMpPinIterator : public IMpUnknown {
 public:
  virtual std::int32_t getCount(std::int32_t* count) = 0;
  // 0, or -1 when there is no pin (first) or the last was passed (next).
  virtual std::int32_t first() = 0;
  virtual std::int32_t next() = 0;
  virtual std::int32_t getPinId(std::int32_t* id) = 0;
  virtual std::int32_t getPinDirection(std::int32_t* direction) = 0;
  virtual std::int32_t getPinDatatype(std::int32_t* datatype) = 0;
};

// The SDK's reference counting for an object implementing one interface beside IMpUnknown.
template <class Interface>
class MpUnknown : public Interface {
 public:
  virtual ~MpUnknown() = default;
  std::int32_t queryInterface(const MpGuid& iid, void** object) override {
    if (iid == kIidMpUnknown || iid == InterfaceId()) {
      *object = static_cast<Interface*>(this);
      addRef();
      return kMpOk;
    }
    *object = nullptr;
    return kMpNoSupport;
  }
  std::int32_t addRef() override { return ++count_; }
  std::int32_t release() override {
    if (--count_ > 0) return count_;
    delete this;
    return 0;
  }

 protected:
  virtual const MpGuid& InterfaceId() const = 0;

 private:
  std::int32_t count_ = 0;
};

// Walks the plugs of a DSP module (not owned; it must outlive the iterator).
class MpPinIterator final : public MpUnknown<IMpPinIterator> {
 public:
  explicit MpPinIterator(const ug_base& module) : module_(module) {}

  std::int32_t getCount(std::int32_t* count) override;
  std::int32_t first() override;
  std::int32_t next() override;
  std::int32_t getPinId(std::int32_t* id) override;
  std::int32_t getPinDirection(std::int32_t* direction) override;
  std::int32_t getPinDatatype(std::int32_t* datatype) override;

 protected:
  const MpGuid& InterfaceId() const override { return kIidMpPinIterator; }

 private:
  bool AtPin() const;
  const UPlug* Current() const;
  const ug_base& module_;
  std::int32_t position_ = -1;  // none until first
};

// Hands out a new iterator through its queryInterface for IMpUnknown (one reference).
template <class Iterator>
std::int32_t HandOut(Iterator* iterator, void** object) {
  return iterator->queryInterface(kIidMpUnknown, object);
}

}  // namespace quillon::qnsdk
