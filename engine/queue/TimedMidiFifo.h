#pragma once
// A byte ring of time-stamped MIDI messages. Each record starts on a 4-byte boundary: int32 time
// low word, int32 time high word, int32 length, the message bytes, then padding to the next
// multiple of 4 (a whole 4 bytes when the length already is one): 16 + length - length % 4
// bytes. Positions wrap modulo the capacity; one byte always stays free, so read == write means
// empty. A message that does not fit is dropped.
// One writer and one reader, both on the audio thread; no allocation after construction.

#include <cstdint>
#include <memory>

namespace quillon {

class TimedMidiFifo {
 public:
  // One record as Read() finds it: the bytes are `first` and, when the message wraps around the
  // buffer's end, `second` from the buffer's start.
  struct Record {
    std::int64_t time = 0;
    std::int32_t length = 0;
    const std::uint8_t* first = nullptr;
    std::int32_t firstSize = 0;
    const std::uint8_t* second = nullptr;
    std::int32_t secondSize = 0;
  };

  // The capacity is rounded up to a multiple of 4 so that words never straddle the end.
  explicit TimedMidiFifo(std::int32_t capacity = 1024);

  static std::int32_t RecordSize(std::int32_t length) { return 16 + length - length % 4; }

  // False when the message was dropped (no room, or a negative length).
  bool Write(std::int64_t time, const void* bytes, std::int32_t length);
  // Time of the oldest record; 0 when empty.
  std::int64_t PeekTime() const;
  // Fills `record` and moves past its time and length words; returns the bytes to Advance()
  // over the message and its padding, or 0 (record cleared) when empty.
  std::int32_t Read(Record& record);
  // Fills `record` as Read does but moves nothing; returns the whole record's bytes to Advance()
  // over, or 0 (record cleared) when empty or not a record this FIFO wrote.
  std::int32_t Peek(Record& record) const;
  // Moves on by `bytes`, bounded to the bytes written.
  void Advance(std::int32_t bytes);
  std::int32_t FreeSpace() const;
  bool IsEmpty() const { return readIndex_ == writeIndex_; }
  std::int32_t Capacity() const { return capacity_; }

 private:
  void putWord(std::int32_t at, std::uint32_t value);
  std::uint32_t getWord(std::int32_t at) const;
  std::int32_t wrap(std::int32_t index) const { return index % capacity_; }

  const std::int32_t capacity_;
  const std::unique_ptr<std::uint8_t[]> buffer_;
  std::int32_t readIndex_ = 0;
  std::int32_t writeIndex_ = 0;
};

}  // namespace quillon
