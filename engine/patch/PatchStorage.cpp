/*
 * Keeps one raw byte value per program, either in a single block of equal-sized slots or in
 * separately allocated slots with their own lengths. Values come from a message stream or from
 * memory. A read for a program out of range still consumes the value's bytes, so the stream stays
 * aligned for what follows, while a truncated value discards the rest of the message. SetValue
 * returns true only when the stored bytes changed, whereas ReadValue returns true for every value
 * it stored, even an identical one.
 */
#include "engine/patch/PatchStorage.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {

std::int32_t nonNegative(std::int32_t n) { return n < 0 ? 0 : n; }

// Reads a variable-size value's byte count; false (rest of the message skipped) when the count
// is missing, negative or larger than what the stream still holds.
bool readByteCount(my_input_stream& in, std::int32_t& count) {
  count = 0;
  if (in.Remaining() >= static_cast<std::int32_t>(sizeof count))
    in >> count;
  else {
    in.SkipRest();
    return false;
  }
  // With 8 bytes left, a count of 8 or 0 passes; 9 or -1 discards the rest. This check also bounds
  // what fit() allocates from message data.
  if (count >= 0 && count <= in.Remaining()) return true;
  in.SkipRest();
  return false;
}

}  // namespace

PatchStorageBase::PatchStorageBase(std::int32_t count) : dirty_(nonNegative(count)) {}

void PatchStorageBase::Resize(std::int32_t count) { dirty_.Resize(nonNegative(count)); }

// A negative count or value size becomes 0, which gives an empty block instead of a huge unsigned
// size.
PatchStorageFixedSize::PatchStorageFixedSize(std::int32_t count, std::int32_t valueSize)
    : PatchStorageBase(count),
      valueSize_(nonNegative(valueSize)),
      block_(static_cast<std::size_t>(PatchCount()) * static_cast<std::size_t>(valueSize_), 0) {}

bool PatchStorageFixedSize::ReadValue(my_input_stream& in, std::int32_t program) {
  if (in.Remaining() < valueSize_) {
    in.SkipRest();
    return false;
  }
  if (!InRange(program)) {
    in.Skip(valueSize_);
    return false;
  }
  in.Read(slot(program), valueSize_);
  return true;
}

bool PatchStorageFixedSize::WriteValue(my_output_stream& out, std::int32_t program) const {
  if (!InRange(program)) return false;
  out.Write(GetData(program), valueSize_);
  return true;
}

bool PatchStorageFixedSize::SetValue(const void* data, std::int32_t size, std::int32_t program) {
  // A longer source is accepted and only its first valueSize_ bytes are used; a shorter one is
  // refused.
  if (!InRange(program) || !data || valueSize_ == 0 || size < valueSize_) return false;
  std::uint8_t* stored = slot(program);
  if (std::memcmp(stored, data, static_cast<std::size_t>(valueSize_)) == 0) return false;
  std::memmove(stored, data, static_cast<std::size_t>(valueSize_));
  return true;
}

std::int32_t PatchStorageFixedSize::GetSize(std::int32_t program) const {
  return InRange(program) ? valueSize_ : 0;
}

const std::uint8_t* PatchStorageFixedSize::GetData(std::int32_t program) const {
  return InRange(program) ? block_.data() + program * valueSize_ : nullptr;
}

void PatchStorageFixedSize::Resize(std::int32_t count) {
  // Taken before the base class changes the count, since growing and shrinking are handled
  // differently.
  const std::int32_t old = PatchCount();
  PatchStorageBase::Resize(count);
  const auto n = static_cast<std::size_t>(PatchCount());
  const auto size = static_cast<std::size_t>(valueSize_);
  if (PatchCount() <= old) {
    block_.resize(n * size);
    return;
  }
  std::vector<std::uint8_t> grown(n * size, 0);
  if (old > 0 && size > 0) {
    // Growing gives every program the value of program 0: going from 1 to 128 programs makes 128
    // copies of it.
    for (std::size_t i = 0; i < n; ++i) std::memcpy(grown.data() + i * size, block_.data(), size);
  }
  block_ = std::move(grown);
}

PatchStorageVariableSize::PatchStorageVariableSize(std::int32_t count)
    : PatchStorageBase(count), slots_(static_cast<std::size_t>(PatchCount())) {}

// Reuses the buffer only at exactly the same size; otherwise the old bytes are lost and the new
// ones uninitialised, so callers must fill them.
void PatchStorageVariableSize::fit(Slot& slot, std::int32_t size) {
  if (slot.bytes && slot.size == size) return;
  slot.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
  slot.size = size;
}

bool PatchStorageVariableSize::ReadValue(my_input_stream& in, std::int32_t program) {
  std::int32_t count = 0;
  if (!readByteCount(in, count)) return false;
  if (!InRange(program)) {
    in.Skip(count);
    return false;
  }
  Slot& slot = slots_[static_cast<std::size_t>(program)];
  fit(slot, count);
  in.Read(slot.bytes.get(), count);
  return true;
}

bool PatchStorageVariableSize::WriteValue(my_output_stream& out, std::int32_t program) const {
  if (!InRange(program)) return false;
  const std::int32_t size = GetSize(program);
  // The length goes first, as readByteCount expects, so an empty value is sent as a bare 0.
  out << size;
  if (size > 0) out.Write(GetData(program), size);
  return true;
}

bool PatchStorageVariableSize::SetValue(const void* data, std::int32_t size, std::int32_t program) {
  if (!InRange(program) || size < 0 || (size > 0 && !data)) return false;
  Slot& slot = slots_[static_cast<std::size_t>(program)];
  // A slot never written has null bytes, so setting an empty value there counts as a change the
  // first time and not the second.
  if (slot.bytes && slot.size == size &&
      (size == 0 || std::memcmp(slot.bytes.get(), data, static_cast<std::size_t>(size)) == 0)) {
    return false;
  }
  fit(slot, size);
  if (size > 0) std::memmove(slot.bytes.get(), data, static_cast<std::size_t>(size));
  return true;
}

std::int32_t PatchStorageVariableSize::GetSize(std::int32_t program) const {
  return InRange(program) ? slots_[static_cast<std::size_t>(program)].size : 0;
}

const std::uint8_t* PatchStorageVariableSize::GetData(std::int32_t program) const {
  return InRange(program) ? slots_[static_cast<std::size_t>(program)].bytes.get() : nullptr;
}

void PatchStorageVariableSize::Resize(std::int32_t count) {
  PatchStorageBase::Resize(count);
  std::vector<Slot> resized(static_cast<std::size_t>(PatchCount()));
  // If program 0 was never written, the new slots stay without bytes.
  if (!slots_.empty() && slots_[0].bytes) {
    const Slot& first = slots_[0];
    for (Slot& slot : resized) {
      fit(slot, first.size);
      std::memcpy(slot.bytes.get(), first.bytes.get(), static_cast<std::size_t>(first.size));
    }
  }
  slots_ = std::move(resized);
}

}  // namespace quillon
