#pragma once
// The pin map of an object that has GUI pins: pin index -> {pin, owned}, ascending by index. A
// second pin under an index already filed is not stored, and the caller keeps it (AddPin answers
// false). Owned pins are deleted with the map, in ascending index order. GUI thread only.

#include <cstdint>
#include <map>

namespace quillon {

class IGuiPin;

class HasGuiPins {
 public:
  HasGuiPins() = default;
  HasGuiPins(const HasGuiPins&) = delete;
  HasGuiPins& operator=(const HasGuiPins&) = delete;
  virtual ~HasGuiPins();

  // A pin of this object changed (for owners that react to any pin by index).
  virtual void OnGuiPinUpdate(std::int32_t /*index*/, std::int32_t /*voice*/) {}

  // True when filed; false (nothing stored, nothing freed) when the index was taken.
  bool AddPin(std::int32_t index, IGuiPin* pin, bool owned);
  IGuiPin* FindPin(std::int32_t index) const;
  // The n-th pin / index in ascending index order; null / -1 when n is not below the count.
  IGuiPin* PinAt(std::int32_t n) const;
  std::int32_t PinIndexAt(std::int32_t n) const;
  std::int32_t PinCount() const { return static_cast<std::int32_t>(pins_.size()); }
  // A new pin iterator of the module SDK over this map, through its IMpUnknown query.
  std::int32_t CreatePinIterator(void** object);

 private:
  struct Entry {
    IGuiPin* pin;
    bool owned;
  };
  const Entry* EntryAt(std::int32_t n, std::int32_t* index) const;
  std::map<std::int32_t, Entry> pins_;
};

}  // namespace quillon
