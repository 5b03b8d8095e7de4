/*
 * Tests two byte queues by writing numbered patterns and comparing what comes out. The ring has a
 * fixed size and shows its reader only published bytes, so each test must publish before it reads.
 * The linked queue grows by whole blocks instead, and can hand its bytes over to a ring.
 */
#include <gtest/gtest.h>

#include "engine/queue/MyLinkedBlockQue.h"
#include "engine/queue/lock_free_fifo.h"
#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {
namespace {

// Takes what is readable at the time of the call; bytes written but not published stay behind.
Bytes readAll(InterThreadQueBase& queue) {
  Bytes out(static_cast<std::size_t>(queue.ReadAvailable()));
  queue.Read(static_cast<std::int32_t>(out.size()), out.data());
  return out;
}

TEST(LockFreeFifoTest, HoldsOneByteLessThanItsSizeAndShowsOnlyPublishedBytes) {
  lock_free_fifo ring(8);
  EXPECT_EQ(ring.FreeSpace(), 7);
  ring.Write(7, Pattern(7, 1).data());
  EXPECT_EQ(ring.FreeSpace(), 0);
  // FreeSpace is the writer's view and already counts unpublished bytes as used, while IsEmpty and
  // ReadAvailable give the reader's view.
  EXPECT_TRUE(ring.IsEmpty());
  EXPECT_EQ(ring.ReadAvailable(), 0);
  ring.Publish();
  EXPECT_EQ(ring.ReadAvailable(), 7);
  EXPECT_EQ(readAll(ring), Pattern(7, 1));
  EXPECT_EQ(ring.FreeSpace(), 7);
}

TEST(LockFreeFifoTest, WritesAndReadsWrapAroundTheEnd) {
  lock_free_fifo ring(8);
  ring.Write(5, Pattern(5, 1).data());
  ring.Publish();
  readAll(ring);                        // read and write index at 5
  ring.Write(6, Pattern(6, 2).data());  // 3 at the end, 3 at the start
  ring.Publish();
  EXPECT_EQ(ring.ReadAvailable(), 6);
  const std::uint8_t* data = nullptr;
  // Only the 3 bytes before the end are contiguous. Peeking consumes none of them, so all 6 are
  // still read next.
  EXPECT_EQ(ring.PeekContiguous(data), 3);
  EXPECT_EQ(readAll(ring), Pattern(6, 2));
  ring.Write(2, Pattern(2, 3).data());
  ring.Publish();
  ring.Reset();
  EXPECT_TRUE(ring.IsEmpty());
  EXPECT_EQ(ring.FreeSpace(), 7);
}

TEST(MyLinkedBlockQueTest, GrowsOnlyWhenTheWriterCatchesUpWithTheReader) {
  MyLinkedBlockQue queue;
  EXPECT_EQ(queue.BlockCount(), 2);
  const Bytes first = Pattern(1500, 1);
  queue.Write(1500, first.data());  // block 1 full, 476 in block 2
  EXPECT_EQ(queue.BlockCount(), 2);
  // 476 + 600 = 1076 is 52 more than the 1024 bytes of a block, and block 1 is still unread, so it
  // cannot be reused.
  queue.Write(600, Pattern(600, 2).data());  // fills block 2, a third block is inserted
  EXPECT_EQ(queue.BlockCount(), 3);
  EXPECT_EQ(queue.ReadAvailable(), 2100);
  Bytes head(1500);
  queue.Read(1500, head.data());
  EXPECT_EQ(head, first);
  EXPECT_EQ(readAll(queue), Pattern(600, 2));
  EXPECT_TRUE(queue.IsEmpty());
  queue.Write(3100, Pattern(3100, 3).data());  // reuses the three blocks, then grows once more
  EXPECT_EQ(queue.BlockCount(), 4);
  EXPECT_EQ(readAll(queue), Pattern(3100, 3));
}

TEST(MyLinkedBlockQueTest, MoveIntoFillsTheRingInOrderAndKeepsTheRest) {
  MyLinkedBlockQue queue;
  const Bytes bytes = Pattern(2500, 4);
  queue.Write(2500, bytes.data());
  lock_free_fifo ring(2000);
  // The ring takes 1999 bytes, which leaves 2500 - 1999 = 501. They become readable only with the
  // Publish below.
  EXPECT_EQ(queue.MoveInto(ring), 1999);
  EXPECT_EQ(queue.ReadAvailable(), 501);
  ring.Publish();
  Bytes moved = readAll(ring);
  EXPECT_EQ(queue.MoveInto(ring), 501);
  ring.Publish();
  const Bytes rest = readAll(ring);
  moved.insert(moved.end(), rest.begin(), rest.end());
  EXPECT_EQ(moved, bytes);
  EXPECT_EQ(queue.MoveInto(ring), 0);
}

}  // namespace
}  // namespace quillon::test
