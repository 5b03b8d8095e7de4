#pragma once
// Unbounded byte queue: a ring of 1024-byte blocks that starts with two and only grows (a block
// is allocated only when a burst outgrows the ring or by Reserve, and kept until destruction). Used by one
// thread at a time: the queue's writer for its overflow, its reader for reassembly.

#include <cstdint>

#include "engine/queue/InterThreadQueBase.h"

namespace quillon {

class lock_free_fifo;

class MyLinkedBlockQue final : public InterThreadQueBase {
 public:
  static constexpr std::int32_t kBlockSize = 1024;

  MyLinkedBlockQue();
  ~MyLinkedBlockQue();
  MyLinkedBlockQue(const MyLinkedBlockQue&) = delete;
  MyLinkedBlockQue& operator=(const MyLinkedBlockQue&) = delete;

  void Write(std::int32_t count, const void* data) override;
  void Read(std::int32_t count, void* data) override;
  void Skip(std::int32_t count) override { Read(count, nullptr); }
  void Publish() override {}
  bool IsEmpty() const override { return count_ == 0; }
  std::int32_t ReadAvailable() const override { return count_; }
  void Reset();

  // Moves as many stored bytes as the ring has room for into it (unpublished), in contiguous
  // pieces. Returns the number of bytes moved. Called on the ring's writer thread.
  std::int32_t MoveInto(lock_free_fifo& ring);

  std::int32_t BlockCount() const { return blockCount_; }
  // Adds blocks now, so that `bytes` can be stored at once without allocating.
  void Reserve(std::int32_t bytes);

 private:
  struct Block {
    std::uint8_t data[kBlockSize];
    Block* next;
  };

  void advanceWriteBlock();
  void advanceReadBlockIfDone();

  Block* readBlock_;
  Block* writeBlock_;
  std::int32_t readOffset_ = 0;
  std::int32_t writeOffset_ = 0;
  std::int32_t count_ = 0;
  std::int32_t blockCount_ = 2;
};

}  // namespace quillon
