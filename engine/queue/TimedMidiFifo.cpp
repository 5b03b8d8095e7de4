/*
 * Keeps variable-length messages with 64-bit times in one circular byte buffer, moving only two
 * indices. Write checks the room before it touches anything and moves the write index last. On the
 * other side Peek validates the oldest record and points into the buffer without copying; Read
 * builds on it and steps over the header. The caller then passes the returned count to Advance,
 * and until it does, those bytes count as used, so Write cannot overwrite them.
 */
#include "engine/queue/TimedMidiFifo.h"

#include <algorithm>
#include <cstring>

namespace quillon {

namespace {
std::int32_t roundUpTo4(std::int32_t n) { return std::max<std::int32_t>(4, (n + 3) & ~3); }
}  // namespace

TimedMidiFifo::TimedMidiFifo(std::int32_t capacity)
    : capacity_(roundUpTo4(capacity)),
      buffer_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(capacity_))) {}

void TimedMidiFifo::putWord(std::int32_t at, std::uint32_t value) {
  // Copies four bytes without a split: the write index moves by whole records, multiples of 4 like
  // the capacity, so it stays aligned.
  std::memcpy(buffer_.get() + wrap(at), &value, 4);
}

// A reader that advanced by a wrong count reads from any byte: a word there may straddle the end.
std::uint32_t TimedMidiFifo::getWord(std::int32_t at) const {
  std::uint8_t bytes[4];
  const std::int32_t start = wrap(at);
  const std::int32_t first = std::min(4, capacity_ - start);
  std::memcpy(bytes, buffer_.get() + start, static_cast<std::size_t>(first));
  std::memcpy(bytes + first, buffer_.get(), static_cast<std::size_t>(4 - first));
  std::uint32_t value = 0;
  std::memcpy(&value, bytes, 4);
  return value;
}

std::int32_t TimedMidiFifo::FreeSpace() const {
  // With capacity 1024, read 8 and write 1000 this gives -993, plus 1024 is 31 free; equal indices
  // give 1023.
  const std::int32_t free = readIndex_ - writeIndex_ - 1;
  return readIndex_ > writeIndex_ ? free : free + capacity_;
}

bool TimedMidiFifo::Write(std::int64_t time, const void* bytes, std::int32_t length) {
  // The capacity test comes first so that RecordSize cannot overflow on a huge length.
  if (length < 0 || length > capacity_ || RecordSize(length) > FreeSpace()) return false;
  const auto t = static_cast<std::uint64_t>(time);
  putWord(writeIndex_, static_cast<std::uint32_t>(t));
  putWord(writeIndex_ + 4, static_cast<std::uint32_t>(t >> 32));
  putWord(writeIndex_ + 8, static_cast<std::uint32_t>(length));
  const std::int32_t start = wrap(writeIndex_ + 12);
  const std::int32_t first = std::min(length, capacity_ - start);
  const auto* src = static_cast<const std::uint8_t*>(bytes);
  if (first > 0) std::memcpy(buffer_.get() + start, src, static_cast<std::size_t>(first));
  if (length > first)
    std::memcpy(buffer_.get(), src + first, static_cast<std::size_t>(length - first));
  writeIndex_ = wrap(writeIndex_ + RecordSize(length));
  return true;
}

std::int64_t TimedMidiFifo::PeekTime() const {
  if (IsEmpty()) return 0;
  // The words are unsigned, so a low word with its top bit set does not spill into the high one.
  return static_cast<std::int64_t>(getWord(readIndex_) |
                                   static_cast<std::uint64_t>(getWord(readIndex_ + 4)) << 32);
}

std::int32_t TimedMidiFifo::Peek(Record& record) const {
  record = Record{};
  if (IsEmpty()) return 0;
  const auto length = static_cast<std::int32_t>(getWord(readIndex_ + 8));
  const std::int32_t used = capacity_ - 1 - FreeSpace();
  // The length is bounded before RecordSize, which would overflow for a huge one.
  if (length < 0 || length > used || RecordSize(length) > used) return 0;
  record.time = PeekTime();
  record.length = length;
  const std::int32_t start = wrap(readIndex_ + 12);
  record.first = buffer_.get() + start;
  record.firstSize = std::min(length, capacity_ - start);
  record.secondSize = length - record.firstSize;
  if (record.secondSize > 0) record.second = buffer_.get();
  return RecordSize(length);
}

std::int32_t TimedMidiFifo::Read(Record& record) {
  const std::int32_t size = Peek(record);
  if (size == 0) {
    // Not a record we wrote: drop everything rather than read past the data.
    readIndex_ = writeIndex_;
    return 0;
  }
  readIndex_ = wrap(readIndex_ + 12);
  // A 3-byte message has a 16-byte record, so 4 is returned; even an empty message gives 4, never
  // 0.
  return size - 12;
}

void TimedMidiFifo::Advance(std::int32_t bytes) {
  // Never backwards and never past the written bytes, whatever count the reader passes.
  const std::int32_t used = capacity_ - 1 - FreeSpace();
  readIndex_ = wrap(readIndex_ + std::clamp(bytes, 0, used));
}

}  // namespace quillon
