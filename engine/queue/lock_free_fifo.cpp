/*
 * Passes bytes between two threads using three indices. Writes advance a private index, and
 * Publish copies it to the shared one, so a message staged in several writes appears whole. The
 * reader advances its own index, which FreeSpace loads to learn which bytes may be overwritten.
 */
#include "engine/queue/lock_free_fifo.h"

#include <algorithm>
#include <cstring>

namespace quillon {

// The floor of 2 leaves room for one byte and keeps the modulo by size_ from dividing by zero.
lock_free_fifo::lock_free_fifo(std::int32_t size)
    : size_(std::max<std::int32_t>(size, 2)),
      buffer_(std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(size_))) {}

void lock_free_fifo::Write(std::int32_t count, const void* data) {
  if (count <= 0) return;
  const auto* src = static_cast<const std::uint8_t*>(data);
  // With size 8, write index 6 and count 5, two bytes go at the end, three at the start, and the
  // index becomes 3.
  const std::int32_t first = std::min(count, size_ - writeIndex_);
  std::memcpy(buffer_.get() + writeIndex_, src, static_cast<std::size_t>(first));
  if (count > first)
    std::memcpy(buffer_.get(), src + first, static_cast<std::size_t>(count - first));
  writeIndex_ = (writeIndex_ + count) % size_;
}

void lock_free_fifo::Read(std::int32_t count, void* data) {
  if (count <= 0) return;
  // Relaxed is enough because only the reader's side moves this index while the ring is in use.
  const std::int32_t read = readIndex_.load(std::memory_order_relaxed);
  auto* dst = static_cast<std::uint8_t*>(data);
  const std::int32_t first = std::min(count, size_ - read);
  std::memcpy(dst, buffer_.get() + read, static_cast<std::size_t>(first));
  if (count > first)
    std::memcpy(dst + first, buffer_.get(), static_cast<std::size_t>(count - first));
  // The writer may reuse the bytes only after they have been copied out.
  readIndex_.store((read + count) % size_, std::memory_order_release);
}

void lock_free_fifo::Skip(std::int32_t count) {
  if (count <= 0) return;
  const std::int32_t read = readIndex_.load(std::memory_order_relaxed);
  readIndex_.store((read + count) % size_, std::memory_order_release);
}

std::int32_t lock_free_fifo::PeekContiguous(const std::uint8_t*& data) const {
  const std::int32_t read = readIndex_.load(std::memory_order_relaxed);
  const std::int32_t published = publishedWriteIndex_.load(std::memory_order_acquire);
  data = buffer_.get() + read;
  // Stops at the end of the buffer: with size 8, read 6 and published 1 it gives 2, and the last
  // byte shows only after those two are skipped.
  return published >= read ? published - read : size_ - read;
}

void lock_free_fifo::Publish() {
  // Release: the bytes before the index are in the buffer before the reader can see it.
  publishedWriteIndex_.store(writeIndex_, std::memory_order_release);
}

bool lock_free_fifo::IsEmpty() const {
  return publishedWriteIndex_.load(std::memory_order_acquire) ==
         readIndex_.load(std::memory_order_relaxed);
}

std::int32_t lock_free_fifo::ReadAvailable() const {
  const std::int32_t available = publishedWriteIndex_.load(std::memory_order_acquire) -
                                 readIndex_.load(std::memory_order_relaxed);
  return available < 0 ? available + size_ : available;
}

std::int32_t lock_free_fifo::FreeSpace() const {
  std::int32_t free = readIndex_.load(std::memory_order_acquire) - writeIndex_;
  // Equal indices mean an empty ring here, so 0 becomes size_. With size 8, read 2 and write 5, -3
  // becomes 5 and the answer is 4.
  if (free <= 0) free += size_;
  return free - 1;
}

void lock_free_fifo::Reset() {
  writeIndex_ = 0;
  readIndex_.store(0, std::memory_order_relaxed);
  publishedWriteIndex_.store(0, std::memory_order_relaxed);
}

}  // namespace quillon
