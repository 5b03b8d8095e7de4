#pragma once
// One voice's values of one patch parameter: a value per program slot (128, or 1 for a parameter
// that ignores program changes) and a dirty bit per program.
//
// Stream form of a value: a fixed-size value is its bytes alone; a variable-size value is an
// int32 byte count, then the bytes. ReadValue reads exactly what WriteValue writes.
// Every operation refuses a program outside 0..PatchCount()-1: nothing is stored or indexed.
// ReadValue never trusts the stream: a value the stream cannot hold whole is refused, the
// storage stays as it was and the rest of the message is skipped; a value for a program out of
// range is skipped, so the reader stays in step with the following values.
//
// A storage belongs to one parameter and is used on that parameter's thread. SetValue of a
// fixed-size storage allocates nothing (audio thread). Variable-size slots reallocate only when
// the byte count changes. Resize allocates and is called while the engine is built.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/patch/DirtyBits.h"
#include "engine/queue/MyStreams.h"

namespace quillon {

class PatchStorageBase {
 public:
  explicit PatchStorageBase(std::int32_t count);
  virtual ~PatchStorageBase() = default;
  PatchStorageBase(const PatchStorageBase&) = delete;
  PatchStorageBase& operator=(const PatchStorageBase&) = delete;

  // True when a value was stored into the slot.
  virtual bool ReadValue(my_input_stream& in, std::int32_t program) = 0;
  // False, writing nothing, for a program out of range.
  virtual bool WriteValue(my_output_stream& out, std::int32_t program) const = 0;
  // Stores `size` bytes; true when they differ from the stored value.
  virtual bool SetValue(const void* data, std::int32_t size, std::int32_t program) = 0;
  // Byte count and bytes of a program's value; 0 and null for a program out of range.
  virtual std::int32_t GetSize(std::int32_t program) const = 0;
  virtual const std::uint8_t* GetData(std::int32_t program) const = 0;
  // Changes the number of program slots; the dirty bits follow, new ones clear.
  virtual void Resize(std::int32_t count);

  std::int32_t PatchCount() const { return dirty_.Size(); }
  void SetDirty(std::int32_t program, bool dirty) { dirty_.Set(program, dirty); }
  bool IsDirty(std::int32_t program) const { return dirty_.Test(program); }
  bool AnyDirty() const { return dirty_.Any(); }
  // The highest dirty program below `below`, or -1.
  std::int32_t NextDirtyDown(std::int32_t below) const { return dirty_.NextDown(below); }

 protected:
  bool InRange(std::int32_t program) const { return program >= 0 && program < PatchCount(); }

 private:
  DirtyBits dirty_;
};

// Float, int and bool values: one contiguous block of count x value size bytes, zero at first.
class PatchStorageFixedSize final : public PatchStorageBase {
 public:
  PatchStorageFixedSize(std::int32_t count, std::int32_t valueSize);

  bool ReadValue(my_input_stream& in, std::int32_t program) override;
  bool WriteValue(my_output_stream& out, std::int32_t program) const override;
  // Refuses (false, nothing stored) fewer bytes than the value size; copies the value size
  // bytes of a longer input.
  bool SetValue(const void* data, std::int32_t size, std::int32_t program) override;
  std::int32_t GetSize(std::int32_t program) const override;
  const std::uint8_t* GetData(std::int32_t program) const override;
  // Shrinking keeps the first slots; growing gives every slot, old ones too, slot 0's value.
  void Resize(std::int32_t count) override;

 private:
  std::uint8_t* slot(std::int32_t program) { return block_.data() + program * valueSize_; }

  std::int32_t valueSize_;
  std::vector<std::uint8_t> block_;
};

// Text and blob values: per slot a byte count and an owned buffer; a new slot has no buffer, so
// storing an empty value into it reports a change.
class PatchStorageVariableSize final : public PatchStorageBase {
 public:
  explicit PatchStorageVariableSize(std::int32_t count);

  bool ReadValue(my_input_stream& in, std::int32_t program) override;
  bool WriteValue(my_output_stream& out, std::int32_t program) const override;
  // Refuses a negative size or null data with a positive size.
  bool SetValue(const void* data, std::int32_t size, std::int32_t program) override;
  std::int32_t GetSize(std::int32_t program) const override;
  const std::uint8_t* GetData(std::int32_t program) const override;
  // Every slot, at any new size, becomes a copy of slot 0.
  void Resize(std::int32_t count) override;

 private:
  struct Slot {
    std::int32_t size = 0;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  // Gives the slot a buffer of `size` bytes, reallocating only when the size differs.
  static void fit(Slot& slot, std::int32_t size);

  std::vector<Slot> slots_;
};

}  // namespace quillon
