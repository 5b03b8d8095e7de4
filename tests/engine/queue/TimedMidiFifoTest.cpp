#include "engine/queue/TimedMidiFifo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quillon {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readOne(TimedMidiFifo& fifo, std::int64_t& time) {
  TimedMidiFifo::Record record;
  const std::int32_t rest = fifo.Read(record);
  time = record.time;
  Bytes bytes(record.first, record.first + record.firstSize);
  if (record.secondSize)
    bytes.insert(bytes.end(), record.second, record.second + record.secondSize);
  fifo.Advance(rest);
  return bytes;
}

TEST(TimedMidiFifoTest, RecordTakesSixteenBytesPlusLengthRoundedDownToFour) {
  struct Case {
    std::int32_t length, recordSize;
  };
  for (const Case c :
       {Case{0, 16}, Case{1, 16}, Case{3, 16}, Case{4, 20}, Case{5, 20}, Case{8, 24}}) {
    TimedMidiFifo fifo(1024);
    const Bytes message(static_cast<std::size_t>(c.length), 0x90);
    ASSERT_TRUE(fifo.Write(1, message.data(), c.length));
    EXPECT_EQ(fifo.FreeSpace(), 1023 - c.recordSize) << c.length;
  }
}

TEST(TimedMidiFifoTest, MessagesComeBackWithTheirTimesInOrder) {
  TimedMidiFifo fifo(1024);
  const Bytes noteOn{0x90, 60, 100}, sysex{0xf0, 1, 2, 3, 4, 0xf7};
  fifo.Write(0x100000005LL, noteOn.data(), 3);
  fifo.Write(7, sysex.data(), 6);
  EXPECT_EQ(fifo.PeekTime(), 0x100000005LL);
  std::int64_t time = 0;
  EXPECT_EQ(readOne(fifo, time), noteOn);
  EXPECT_EQ(time, 0x100000005LL);
  EXPECT_EQ(readOne(fifo, time), sysex);
  EXPECT_EQ(time, 7);
  EXPECT_TRUE(fifo.IsEmpty());
  EXPECT_EQ(fifo.PeekTime(), 0);
  TimedMidiFifo::Record record;
  EXPECT_EQ(fifo.Read(record), 0);
  EXPECT_EQ(record.first, nullptr);
}

TEST(TimedMidiFifoTest, RecordStartingFourBytesBeforeTheEndWrapsItsWords) {
  TimedMidiFifo fifo(1024);
  const Bytes filler(1004, 0);  // a record of 1020 bytes
  ASSERT_TRUE(fifo.Write(0, filler.data(), 1004));
  std::int64_t time = 0;
  readOne(fifo, time);  // read = write = 1020
  const Bytes message{0xb0, 7, 127, 0xc0, 5};
  ASSERT_TRUE(fifo.Write(0x0000000200000001LL, message.data(), 5));
  // Time low word at 1020, time high word at the buffer's start, then the length at 4.
  TimedMidiFifo::Record record;
  EXPECT_EQ(fifo.PeekTime(), 0x0000000200000001LL);
  const std::int32_t rest = fifo.Read(record);
  EXPECT_EQ(record.length, 5);
  EXPECT_EQ(record.secondSize, 0);
  EXPECT_EQ(Bytes(record.first, record.first + 5), message);
  EXPECT_EQ(rest, 8);
  fifo.Advance(rest);
  EXPECT_TRUE(fifo.IsEmpty());
}

TEST(TimedMidiFifoTest, MessageWrappingTheEndComesInTwoSpans) {
  TimedMidiFifo fifo(64);
  const Bytes filler(28, 0);  // a record of 44 bytes
  fifo.Write(0, filler.data(), 28);
  std::int64_t time = 0;
  readOne(fifo, time);
  Bytes message(10);
  for (std::size_t i = 0; i < message.size(); ++i) message[i] = static_cast<std::uint8_t>(i + 1);
  ASSERT_TRUE(fifo.Write(9, message.data(), 10));  // words at 44..55, bytes at 56..63 and 0..1
  TimedMidiFifo::Record record;
  EXPECT_EQ(fifo.Read(record), 12);
  EXPECT_EQ(record.firstSize, 8);
  EXPECT_EQ(record.secondSize, 2);
  Bytes got(record.first, record.first + record.firstSize);
  got.insert(got.end(), record.second, record.second + record.secondSize);
  EXPECT_EQ(got, message);
  fifo.Advance(12);
  EXPECT_TRUE(fifo.IsEmpty());
}

TEST(TimedMidiFifoTest, MessageWithoutRoomIsDropped) {
  TimedMidiFifo fifo(64);
  const Bytes message(40, 0);
  EXPECT_TRUE(fifo.Write(0, message.data(), 40));  // 56 of 63 bytes
  EXPECT_FALSE(fifo.Write(1, message.data(), 0));  // 16 > 7
  EXPECT_FALSE(fifo.Write(1, message.data(), -1));
  std::int64_t time = 0;
  EXPECT_EQ(readOne(fifo, time).size(), 40u);
  EXPECT_TRUE(fifo.IsEmpty());
}

// A reader that advances by the wrong count lands mid-record; a word there read as a huge length
// must not pass as a record (16 + length would wrap negative) and hand out bytes past the buffer.
TEST(TimedMidiFifoTest, HugeLengthWordAfterAWrongAdvanceDropsEverything) {
  TimedMidiFifo fifo(64);
  const Bytes message(4, 0);
  ASSERT_TRUE(fifo.Write(0, message.data(), 4));           // bytes 0..19
  ASSERT_TRUE(fifo.Write(0x7FFFFFF0, message.data(), 4));  // its time's low word at byte 20
  TimedMidiFifo::Record record;
  ASSERT_EQ(fifo.Read(record), 8);
  // Advance(8) skipped: the next Read takes byte 20 as the length.
  EXPECT_EQ(fifo.Read(record), 0);
  EXPECT_EQ(record.length, 0);
  EXPECT_EQ(record.secondSize, 0);
  EXPECT_TRUE(fifo.IsEmpty());
}

// Found by fuzzing: a wrong advance that leaves the reader two bytes before the end made the
// next Read take a word straddling the end of the buffer. Words wrap like the bytes do; the
// reader stays inside the written bytes, and a record written afterwards comes back whole.
TEST(TimedMidiFifoTest, WrongAdvancesNeverReadOutsideTheBuffer) {
  for (const std::int32_t wrong : {14, 15, 1000, -3, INT32_MIN}) {
    TimedMidiFifo fifo(32);
    const Bytes message{0x90, 60, 100};
    TimedMidiFifo::Record record;
    ASSERT_TRUE(fifo.Write(0, message.data(), 3));  // bytes 0..15
    fifo.Advance(fifo.Read(record));
    ASSERT_TRUE(fifo.Write(1, message.data(), 3));  // bytes 16..31, write index back at 0
    fifo.Advance(wrong);                            // 14: the reader now sits at byte 30
    while (fifo.Read(record) > 0) fifo.Advance(0);
    EXPECT_TRUE(fifo.IsEmpty()) << wrong;
    ASSERT_TRUE(fifo.Write(2, message.data(), 3));
    std::int64_t time = 0;
    EXPECT_EQ(readOne(fifo, time), message) << wrong;
    EXPECT_EQ(time, 2);
  }
}

}  // namespace
}  // namespace quillon
