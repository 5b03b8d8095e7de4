/*
 * Stores bytes in a circular list of 1024-byte blocks. Write fills the write block and steps on as
 * soon as it is full; Read and MoveInto empty blocks from the other end in the same way, so both
 * offsets stay below kBlockSize between calls. count_ holds the bytes stored between the two
 * positions and limits what can be taken out. Emptied blocks stay in the ring and are filled again
 * later.
 */
#include "engine/queue/MyLinkedBlockQue.h"

#include <algorithm>
#include <cstring>

#include "engine/queue/lock_free_fifo.h"

namespace quillon {

MyLinkedBlockQue::MyLinkedBlockQue() {
  auto* second = new Block{{}, nullptr};
  auto* first = new Block{{}, second};
  second->next = first;
  readBlock_ = writeBlock_ = first;
}

MyLinkedBlockQue::~MyLinkedBlockQue() {
  // The read block marks the end of the walk, so it is deleted last.
  Block* block = readBlock_->next;
  while (block != readBlock_) {
    Block* next = block->next;
    delete block;
    block = next;
  }
  delete readBlock_;
}

void MyLinkedBlockQue::advanceWriteBlock() {
  // Never wrap onto the block the reader still empties: the ring grows instead.
  if (writeBlock_->next == readBlock_) {
    // The new block goes between writer and reader, so stored bytes keep their order. With two
    // blocks and nothing read, this happens when byte 2048 is written.
    writeBlock_->next = new Block{{}, readBlock_};
    ++blockCount_;
  }
  writeBlock_ = writeBlock_->next;
  writeOffset_ = 0;
}

void MyLinkedBlockQue::Reserve(std::int32_t bytes) {
  // The writer never enters the block the reader is in, so one block more than the bytes need.
  const std::int32_t needed = (count_ + bytes + readOffset_) / kBlockSize + 2;
  // For 2048 bytes in an empty queue with readOffset_ 0, needed is 2 + 2 = 4, so two blocks are
  // added.
  for (; blockCount_ < needed; ++blockCount_) writeBlock_->next = new Block{{}, writeBlock_->next};
}

void MyLinkedBlockQue::advanceReadBlockIfDone() {
  if (readOffset_ == kBlockSize) {
    readBlock_ = readBlock_->next;
    readOffset_ = 0;
  }
}

void MyLinkedBlockQue::Write(std::int32_t count, const void* data) {
  const auto* src = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const std::int32_t n = std::min(count, kBlockSize - writeOffset_);
    std::memcpy(writeBlock_->data + writeOffset_, src, static_cast<std::size_t>(n));
    src += n;
    count -= n;
    count_ += n;
    writeOffset_ += n;
    if (writeOffset_ == kBlockSize) advanceWriteBlock();
  }
}

void MyLinkedBlockQue::Read(std::int32_t count, void* data) {
  auto* dst = static_cast<std::uint8_t*>(data);
  // Asking for more than is stored leaves the end of `data` untouched. A null `data` only moves
  // the position, which is how Skip works.
  count = std::min(count, count_);
  while (count > 0) {
    const std::int32_t n = std::min(count, kBlockSize - readOffset_);
    if (dst) {
      std::memcpy(dst, readBlock_->data + readOffset_, static_cast<std::size_t>(n));
      dst += n;
    }
    count -= n;
    count_ -= n;
    readOffset_ += n;
    advanceReadBlockIfDone();
  }
}

std::int32_t MyLinkedBlockQue::MoveInto(lock_free_fifo& ring) {
  std::int32_t free = ring.FreeSpace();
  std::int32_t moved = 0;
  while (free > 0 && count_ > 0) {
    // In a shared block the bytes end at writeOffset_: offsets 100 and 300 give 200. Otherwise
    // they run to the block's end.
    const std::int32_t inBlock =
        readBlock_ == writeBlock_ ? writeOffset_ - readOffset_ : kBlockSize - readOffset_;
    const std::int32_t n = std::min(free, inBlock);
    ring.Write(n, readBlock_->data + readOffset_);
    readOffset_ += n;
    count_ -= n;
    free -= n;
    moved += n;
    advanceReadBlockIfDone();
  }
  return moved;
}

void MyLinkedBlockQue::Reset() {
  readBlock_ = writeBlock_;
  readOffset_ = writeOffset_ = 0;
  count_ = 0;
}

}  // namespace quillon
