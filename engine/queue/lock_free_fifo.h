#pragma once
// Single-producer, single-consumer byte ring. A ring of `size` bytes holds at most size - 1
// bytes, so a full ring differs from an empty one. The writer stages bytes with Write() and makes
// them visible with Publish(); the reader sees only published bytes. Write() checks no space:
// callers ask FreeSpace() first. Copies wrap with at most two memcpy calls.
//
// Threads: Write, Publish, FreeSpace on the writer thread; Read, Skip, PeekContiguous,
// ReadAvailable, IsEmpty on the reader thread; Reset only while neither thread uses the ring.

#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/queue/InterThreadQueBase.h"

namespace quillon {

class lock_free_fifo final : public InterThreadQueBase {
 public:
  explicit lock_free_fifo(std::int32_t size);

  void Write(std::int32_t count, const void* data) override;
  void Read(std::int32_t count, void* data) override;
  void Skip(std::int32_t count) override;
  void Publish() override;
  bool IsEmpty() const override;
  std::int32_t ReadAvailable() const override;
  void Reset();

  // Writer: bytes that can be written before the reader frees more.
  std::int32_t FreeSpace() const;
  // Reader: the readable bytes that lie contiguously at the read index.
  std::int32_t PeekContiguous(const std::uint8_t*& data) const;

  std::int32_t Size() const { return size_; }

 private:
  const std::int32_t size_;
  const std::unique_ptr<std::uint8_t[]> buffer_;
  alignas(64) std::atomic<std::int32_t> readIndex_{0};
  alignas(64) std::atomic<std::int32_t> publishedWriteIndex_{0};
  alignas(64) std::int32_t writeIndex_ = 0;
};

}  // namespace quillon
