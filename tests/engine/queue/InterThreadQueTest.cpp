/*
 * Drives both sides of a framed message queue from one thread, so that every step between writer
 * and reader is repeatable. A frame is a 12-byte header (handle, id, payload length) and its
 * payload. Bytes go into a fixed ring and, once that is full, into an overflow, which
 * ServiceWaitingClients moves into the ring as room appears. ReadAndDispatch hands complete frames
 * to a receiver and gathers those too large for the ring over several calls. Clients that wait for
 * room are asked for their message during the same service, so most tests alternate service and
 * read.
 */
#include "engine/queue/interThreadQue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/queue/MyMsgQueStreams.h"
#include "engine/queue/QueMessages.h"
#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kRing = 64;  // holds 63 bytes
constexpr std::int32_t kId = 0x41424344;

// Alternates the writer-side service and the reader pump, as the two threads do.
int serviceAndPump(interThreadQue& queue, RecordingReceiver& receiver, std::size_t wanted,
                   int maxRounds = 50) {
  // Counts services, not reads: a frame that is readable at once gives 0. The limit on rounds
  // turns a lost frame into a failed check instead of an endless loop.
  int rounds = 0;
  while (receiver.got.size() < wanted && rounds < maxRounds) {
    queue.ReadAndDispatch(receiver);
    if (receiver.got.size() >= wanted) break;
    queue.ServiceWaitingClients();
    ++rounds;
  }
  return rounds;
}

TEST(InterThreadQueTest, PayloadOfRingSizeMinusTwoTravelsThroughTheRing) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  const Bytes payload = Pattern(kRing - 2, 1);
  // With its 12-byte header the 62-byte payload no longer fits the 63 bytes of the ring, so this
  // covers a payload that would fit alone but spills as a frame.
  WriteFrame(queue, 5, kId, payload);  // 74 bytes: 63 in the ring, 11 in the overflow
  EXPECT_FALSE(queue.IsRingMode());
  serviceAndPump(queue, receiver, 1);
  ASSERT_EQ(receiver.got.size(), 1u);
  EXPECT_EQ(receiver.got[0], (Delivered{5, kId, payload}));
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(queue.IsRingMode());
}

TEST(InterThreadQueTest, PayloadOfRingSizeOrMoreIsReassembledOverSeveralPumps) {
  // The sizes are 63, 64 and 197: just over what can share the ring with a header, the ring size
  // itself, and several times the ring. The small frame behind each shows that the reader finds
  // the next header after gathering.
  for (std::int32_t size : {kRing - 1, kRing, 3 * kRing + 5}) {
    interThreadQue queue(kRing);
    RecordingReceiver receiver;
    const Bytes big = Pattern(size, 2);
    const Bytes after = Pattern(3, 3);
    WriteFrame(queue, 5, kId, big);
    WriteFrame(queue, 6, kId, after);
    const int rounds = serviceAndPump(queue, receiver, 2);
    // One service cannot be enough: the ring is already full when the first one runs, so the rest
    // of the frame has to wait until the reader has made room.
    EXPECT_GT(rounds, 1) << size;
    ASSERT_EQ(receiver.got.size(), 2u) << size;
    EXPECT_EQ(receiver.got[0], (Delivered{5, kId, big}));
    EXPECT_EQ(receiver.got[1], (Delivered{6, kId, after}));
  }
}

TEST(InterThreadQueTest, HeaderPublishedBeforeItsPayloadIsHeldUntilThePayloadArrives) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  my_output_stream& out = queue.PublishingStream();
  // This stream publishes each field as it is written, so the reader sees a header that announces
  // 6 bytes while only 4 of them are there.
  out << std::int32_t{9} << kId << std::int32_t{6} << std::int32_t{0x01020304};
  queue.ReadAndDispatch(receiver);
  EXPECT_TRUE(receiver.got.empty());
  out << std::int16_t{0x0506};
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.got.size(), 1u);
  // The integers arrive in little-endian order: 0x01020304 as 04 03 02 01, then 0x0506 as 06 05.
  // The two writes form one payload.
  EXPECT_EQ(receiver.got[0].payload, Hex("04030201 0605"));
}

TEST(InterThreadQueTest, EmptyPayloadIsDeliveredFromItsHeaderAlone) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  // A length of 0 means there is nothing to wait for after the header. The negative handle must
  // come through unchanged.
  WriteFrame(queue, -4, kId, {});
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.got.size(), 1u);
  EXPECT_EQ(receiver.got[0], (Delivered{-4, kId, {}}));
}

TEST(InterThreadQueTest, MessageForUnknownHandleIsSkippedAlsoAfterReassembly) {
  // Covers a skipped frame with no payload, one that fits the ring, and one of 74 + 12 = 86 bytes
  // that has to be gathered first. In each case the frame behind it must be found at its true
  // start.
  for (std::int32_t skippedSize : {0, 7, kRing + 10}) {
    interThreadQue queue(kRing);
    RecordingReceiver receiver;
    receiver.unknown = {99};
    WriteFrame(queue, 99, kId, Pattern(skippedSize, 4));
    WriteFrame(queue, 1, kId, Pattern(5, 5));
    serviceAndPump(queue, receiver, 1);
    ASSERT_EQ(receiver.got.size(), 1u) << skippedSize;
    EXPECT_EQ(receiver.got[0], (Delivered{1, kId, Pattern(5, 5)}));
  }
}

TEST(InterThreadQueTest, ReceiverThatReadsTooLittleOrTooMuchCannotDesynchroniseTheStream) {
  struct Case {
    std::int32_t readLimit;    // bytes the receiver asks for
    std::int32_t payloadSize;  // through the ring, or reassembled
  };
  // The cases read nothing, read a part, ask for more than there is, and read a part of a 67-byte
  // payload that had to be gathered. What the receiver leaves unread must be skipped before the
  // next header.
  for (const Case c : {Case{0, 10}, Case{3, 10}, Case{INT32_MAX, 10}, Case{2, kRing + 3}}) {
    interThreadQue queue(kRing);
    RecordingReceiver receiver;
    receiver.readLimit = c.readLimit;
    WriteFrame(queue, 1, kId, Pattern(c.payloadSize, 6));
    WriteFrame(queue, 2, kId, Pattern(4, 7));
    serviceAndPump(queue, receiver, 2);
    ASSERT_EQ(receiver.got.size(), 2u);
    EXPECT_EQ(receiver.got[1].handle, 2);
    const Bytes second = Pattern(4, 7);
    // The limit applies to the second frame too: with a limit of 3 only 3 of its 4 bytes are
    // recorded, with INT32_MAX all 4.
    const auto secondSize = std::min<std::ptrdiff_t>(4, c.readLimit);
    EXPECT_EQ(receiver.got[1].payload, Bytes(second.begin(), second.begin() + secondSize));
  }
}

TEST(InterThreadQueTest, ReadingPastThePayloadGivesZerosAndLeavesTheNextFrame) {
  interThreadQue queue(kRing);
  struct Greedy final : interThreadQueUser {
    bool OnQueMessage(std::int32_t handle, std::int32_t, my_input_stream& in) override {
      // Starting at -1 shows that the read past the end stores a zero and does not just leave the
      // variable alone.
      std::int32_t a = -1, b = -1;
      in >> a >> b;
      values.push_back({handle, a, b});
      return true;
    }
    std::vector<std::array<std::int32_t, 3>> values;
  } receiver;
  // This payload holds 4 bytes but the receiver reads 8. The second value must be 0 and not 2, the
  // handle that opens the next frame.
  WriteFrame(queue, 1, kId, Hex("07000000"));
  WriteFrame(queue, 2, kId, Hex("08000000 09000000"));
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.values.size(), 2u);
  EXPECT_EQ(receiver.values[0], (std::array<std::int32_t, 3>{1, 7, 0}));
  EXPECT_EQ(receiver.values[1], (std::array<std::int32_t, 3>{2, 8, 9}));
}

// A length no writer produces is damage: counted, what is readable dropped, and the frames
// written afterwards all arrive instead of being swallowed by a wait for bytes that never come.
TEST(InterThreadQueTest, ImpossibleLengthIsAFramingErrorAndLaterFramesArrive) {
  // Covers negative lengths and lengths above the limit, down to the first value past it,
  // kMaxQuePayload + 1.
  for (const std::int32_t length : {-8, INT32_MIN, INT32_MAX, kMaxQuePayload + 1}) {
    interThreadQue queue(kRing);
    RecordingReceiver receiver;
    // The last word stands in for payload. It has to be dropped with the header, or the reader
    // would take it for the handle of the next frame.
    const std::int32_t bad[4] = {1, kId, length, 0x55555555};
    queue.Write(16, bad);
    queue.Publish();
    queue.ReadAndDispatch(receiver);
    EXPECT_TRUE(receiver.got.empty()) << length;
    EXPECT_EQ(queue.FramingErrorCount(), 1) << length;
    for (std::int32_t i = 0; i < 1000; ++i) {
      // Payloads run from 0 to 39 bytes, so a frame has at most 51 and fits the ring, which is
      // read after each write. No service is needed here.
      WriteFrame(queue, 2, kId, Pattern(i % 40, static_cast<std::uint32_t>(i)));
      queue.ReadAndDispatch(receiver);
    }
    ASSERT_EQ(receiver.got.size(), 1000u) << length;
    EXPECT_EQ(receiver.got[999], (Delivered{2, kId, Pattern(999 % 40, 999)}));
    EXPECT_EQ(queue.FramingErrorCount(), 1);
    EXPECT_TRUE(queue.IsEmpty());
  }
}

// The largest payload is still a frame: the reader gathers it and counts no error.
TEST(InterThreadQueTest, LargestPayloadIsGatheredNotRefused) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  // Only the header is written. The reader must go on waiting for the payload, so it delivers
  // nothing and counts no error; one byte more in the length would be a framing error.
  const std::int32_t header[3] = {1, kId, kMaxQuePayload};
  queue.Write(12, header);
  queue.Publish();
  queue.ReadAndDispatch(receiver);
  EXPECT_EQ(queue.FramingErrorCount(), 0);
  EXPECT_TRUE(receiver.got.empty());
}

TEST(InterThreadQueTest, OnceAWriteSpillsLaterWritesFollowThroughTheOverflow) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  WriteFrame(queue, 1, kId, Pattern(40, 1));  // 52 bytes in the ring
  WriteFrame(queue, 2, kId, Pattern(30, 2));  // 11 in the ring, 31 in the overflow
  EXPECT_FALSE(queue.IsRingMode());
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.got.size(), 1u);
  // The ring has room again, yet this frame must not overtake the overflow.
  WriteFrame(queue, 3, kId, Pattern(4, 3));
  EXPECT_EQ(queue.ReadAvailable(), 31 + 16) << "the 11 unpublished ring bytes are not counted";
  queue.ReadAndDispatch(receiver);
  EXPECT_EQ(receiver.got.size(), 1u);
  // The 47 overflow bytes and the 11 already in the ring make 58, which fits into 63. One service
  // therefore empties the overflow, and the queue returns to ring mode.
  queue.ServiceWaitingClients();
  EXPECT_TRUE(queue.IsRingMode());
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.got.size(), 3u);
  EXPECT_EQ(receiver.got[1], (Delivered{2, kId, Pattern(30, 2)}));
  EXPECT_EQ(receiver.got[2], (Delivered{3, kId, Pattern(4, 3)}));
}

// Writes a frame of `size` payload bytes when served; can re-queue itself while writing.
class FakeClient final : public QueClient {
 public:
  FakeClient(interThreadQue& queue, std::int32_t handle, std::int32_t size)
      : queue_(queue), handle_(handle), size_(size) {}
  // Records the limit it was offered and returns its fixed size even when that is larger, which
  // lets a test provoke a refusal.
  std::int32_t MessageSize(std::int32_t maxPayload) override {
    asked.push_back(maxPayload);
    return size_;
  }
  void WriteMessage(my_output_stream& stream, std::int32_t payloadSize) override {
    ++writes;
    stream << handle_ << kId << payloadSize;
    const Bytes payload = Pattern(payloadSize, static_cast<std::uint32_t>(handle_));
    stream.Write(payload.data(), payloadSize);
    // Runs inside the service that is writing this client, so the list changes while the queue is
    // working through it.
    if (requeue) queue_.AddWaitingClient(this, false);
  }
  void OnMessageRefused(std::int32_t payloadSize, std::int32_t maxPayload) override {
    refusals.push_back({payloadSize, maxPayload});
  }

  int writes = 0;
  bool requeue = false;
  std::vector<std::int32_t> asked;
  std::vector<std::pair<std::int32_t, std::int32_t>> refusals;

 private:
  interThreadQue& queue_;
  std::int32_t handle_;
  std::int32_t size_;
};

// A writer on the audio thread whose reader never drains: frames written field by field, as the
// publishing stream does. 18 frames of 112 bytes fit the 63 ring bytes and the 2048-byte limit
// (112 x 18 = 2016 <= 2111, a 19th would not); the first dropped frame leaves one "mbox" in its
// place; nothing allocates after construction; after Reset a new loss is reported again.
TEST(InterThreadQueTest, LimitedOverflowDropsWholeFramesCountsThemAndReportsOnce) {
  constexpr std::int32_t kLimit = 2048;
  interThreadQue queue(kRing, kLimit);
  const std::int32_t blocks = queue.OverflowBlockCount();
  for (int round = 0; round < 2; ++round) {
    for (std::int32_t i = 0; i < 30; ++i) {
      const Bytes payload = Pattern(100, static_cast<std::uint32_t>(i));
      const std::int32_t fields[3] = {i, kId, 100};
      // Each frame takes five separate writes. When a frame is dropped all five must go, or the
      // reader would take left-over payload bytes for a header.
      for (const std::int32_t& field : fields) queue.PublishingStream().Write(&field, 4);
      queue.PublishingStream().Write(payload.data(), 60);
      queue.PublishingStream().Write(payload.data() + 60, 40);
    }
    // 30 - 18 = 12 frames are lost in each round. Reset keeps the total, so the second round ends
    // at 24.
    EXPECT_EQ(queue.DroppedCount(), 12 * (round + 1));
    EXPECT_EQ(queue.OverflowBlockCount(), blocks);
    RecordingReceiver receiver;
    // Waits for 19 messages: the 18 frames that fitted and the single report that follows them.
    serviceAndPump(queue, receiver, 19);
    ASSERT_EQ(receiver.got.size(), 19u);
    for (std::int32_t i = 0; i < 18; ++i)
      EXPECT_EQ(receiver.got[i], (Delivered{i, kId, Pattern(100, static_cast<std::uint32_t>(i))}));
    EXPECT_EQ(receiver.got[18].handle, kShellHandle);
    EXPECT_EQ(receiver.got[18].id, kMsgMessageBox);
    EXPECT_TRUE(queue.IsEmpty());
    queue.Reset();
  }
}

// The flags at the end of an "mbox" payload.
std::int32_t BoxFlags(const Delivered& box) {
  // Copies the last four bytes, which need not be aligned for an integer. The payload must have at
  // least four.
  std::int32_t flags = 0;
  std::memcpy(&flags, box.payload.data() + box.payload.size() - 4, 4);
  return flags;
}

// Console lines written faster than the reader takes them keep the overflow at its limit: a
// waiting client (a parameter's latest value) is served at every service all the same, in room of
// its own; the lines lost are told once, as a notice for the record only, and a lost frame of
// another kind once more, as a warning.
TEST(InterThreadQueTest, EndlessConsoleLinesNeverStarveAWaitingClientAndTheirLossIsANotice) {
  constexpr std::int32_t kLimit = 2048;
  constexpr std::int32_t kValueHandle = 7;
  interThreadQue queue(kRing, kLimit);
  const std::int32_t blocks = queue.OverflowBlockCount();
  FakeClient value(queue, kValueHandle, 8);
  RecordingReceiver receiver;
  constexpr int kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    // 30 lines of 112 bytes are 3360, more than the ring and the overflow limit hold together
    // (2111), so each round loses some.
    for (int i = 0; i < 30; ++i) {
      WriteFrame(queue, 2, kMsgPrint, Pattern(100, 1));
      queue.Publish();
    }
    queue.AddWaitingClient(&value, false);
    queue.ServiceWaitingClients();
    queue.ReadAndDispatch(receiver);
  }
  // One write per round: the client was served every time although the overflow was full.
  EXPECT_EQ(value.writes, kRounds);
  EXPECT_GT(queue.DroppedPrintCount(), 0);
  // Up to here only console lines were lost, so both counts agree. The frames of another kind
  // below must raise the total alone.
  EXPECT_EQ(queue.DroppedCount(), queue.DroppedPrintCount());
  for (int i = 0; i < 30; ++i) WriteFrame(queue, 3, kId, Pattern(100, 3));
  EXPECT_GT(queue.DroppedCount(), queue.DroppedPrintCount());
  EXPECT_EQ(queue.OverflowBlockCount(), blocks);
  // The bound keeps a queue that does not drain from hanging the test; the check after the loop
  // reports it.
  for (int round = 0; round < 200 && !queue.IsEmpty(); ++round) {
    queue.ServiceWaitingClients();
    queue.ReadAndDispatch(receiver);
  }
  ASSERT_TRUE(queue.IsEmpty());
  int values = 0;
  std::vector<std::int32_t> reports;
  for (const Delivered& d : receiver.got) {
    values += d.handle == kValueHandle;
    if (d.handle == kShellHandle && d.id == kMsgMessageBox) reports.push_back(BoxFlags(d));
  }
  EXPECT_EQ(values, kRounds);
  // Order matters: the console lines were lost first, so their record-only notice comes before the
  // warning.
  EXPECT_EQ(reports, (std::vector<std::int32_t>{kMessageBoxRecordOnly, kMessageBoxIconWarning}));
}

TEST(InterThreadQueTest, WaitingClientIsServedOnlyWithItsSizePlus108Free) {
  constexpr std::int32_t kBig = 256;  // free 255 when empty
  interThreadQue queue(kBig);
  RecordingReceiver receiver;
  WriteFrame(queue, 1, kId, Pattern(88, 1));  // 100 bytes: free 155
  FakeClient fits(queue, 2, 47);              // 47 + 108 = 155
  FakeClient behind(queue, 3, 10);            // after it: free 155 - 59 = 96 < 118
  FakeClient tooBig(queue, 4, 48);
  queue.AddWaitingClient(&fits, false);
  queue.AddWaitingClient(&behind, false);
  queue.ServiceWaitingClients();
  EXPECT_EQ(fits.writes, 1);
  EXPECT_EQ(behind.writes, 0);
  // A waiting client is offered 243 bytes: 256 less the byte a ring cannot use and the 12 of the
  // header.
  EXPECT_EQ(fits.asked, std::vector<std::int32_t>{kBig - 13});
  EXPECT_FALSE(fits.IsQueued());
  EXPECT_TRUE(behind.IsQueued());

  interThreadQue other(kBig);
  WriteFrame(other, 1, kId, Pattern(88, 1));
  // With 1 + 108 = 109 bytes needed and 155 free this client would fit, but it stands behind one
  // that needs 48 + 108 = 156. Serving it first would break the order of the list.
  FakeClient small(other, 3, 1);
  other.AddWaitingClient(&tooBig, false);
  other.AddWaitingClient(&small, false);
  other.ServiceWaitingClients();
  EXPECT_EQ(tooBig.writes, 0);
  EXPECT_EQ(small.writes, 0) << "a client behind a waiting one keeps waiting";

  // The first read empties the ring, so the next service finds 255 bytes free, and the client that
  // needs 118 gets its turn.
  serviceAndPump(queue, receiver, 3);
  EXPECT_EQ(behind.writes, 1);
  ASSERT_EQ(receiver.got.size(), 3u);
  EXPECT_EQ(receiver.got[1], (Delivered{2, kId, Pattern(47, 2)}));
  EXPECT_EQ(receiver.got[2], (Delivered{3, kId, Pattern(10, 3)}));
}

TEST(InterThreadQueTest, ClientIsQueuedOnceAndOneThatRequeuesWhileWritingWaitsForTheNextService) {
  // Nothing reads this queue, so the ring has to hold all the frames. Before the fifth, 4 x 16 =
  // 64 bytes are used and 191 are free, above the 4 + 108 a waiting client needs.
  interThreadQue queue(kRing * 4);
  FakeClient client(queue, 2, 4);
  queue.AddWaitingClient(&client, false);
  // Adding a listed client again changes nothing: one service writes it once, and the next finds
  // the list empty.
  queue.AddWaitingClient(&client, false);
  queue.ServiceWaitingClients();
  EXPECT_EQ(client.writes, 1);
  queue.ServiceWaitingClients();
  EXPECT_EQ(client.writes, 1);

  client.requeue = true;
  queue.AddWaitingClient(&client, false);
  queue.ServiceWaitingClients();
  // One write, not two: the entry made during the write is left for the next service. Otherwise a
  // client that always re-queues itself could keep a single service going.
  EXPECT_EQ(client.writes, 2);
  EXPECT_TRUE(client.IsQueued());
  queue.ServiceWaitingClients();
  EXPECT_EQ(client.writes, 3);

  // Writing at once while listed leaves it listed once: the list is never linked twice.
  client.requeue = false;
  queue.AddWaitingClient(&client, true);
  EXPECT_EQ(client.writes, 4);
  EXPECT_TRUE(client.IsQueued());
  queue.AddWaitingClient(&client, false);
  queue.ServiceWaitingClients();
  queue.ServiceWaitingClients();
  EXPECT_EQ(client.writes, 5);
}

TEST(InterThreadQueTest, MessageLargerThanAWaitingClientCanEverSendIsRefusedNotRetried) {
  interThreadQue queue(256);
  RecordingReceiver receiver;
  // 244 + 12 = 256 bytes can never fit a ring that holds 255, so waiting would not help. The
  // client is told once and taken off the list, unlike one that only lacks room for now.
  FakeClient huge(queue, 2, 256 - 12);  // one more than the limit of 243
  FakeClient next(queue, 3, 4);
  queue.AddWaitingClient(&huge, false);
  queue.AddWaitingClient(&next, false);
  queue.ServiceWaitingClients();
  EXPECT_EQ(huge.writes, 0);
  ASSERT_EQ(huge.refusals.size(), 1u);
  EXPECT_EQ(huge.refusals[0], (std::pair<std::int32_t, std::int32_t>{244, 243}));
  EXPECT_FALSE(huge.IsQueued());
  EXPECT_EQ(next.writes, 1) << "the refused client does not block the list";
  EXPECT_EQ(queue.RefusedCount(), 1);
  queue.ServiceWaitingClients();
  EXPECT_EQ(huge.refusals.size(), 1u);
}

TEST(InterThreadQueTest, LargestWaitingMessageIsServedOnceTheRingIsEmpty) {
  // 243 + 108 exceeds what the ring can ever have free (255): served when the ring is empty.
  interThreadQue queue(256);
  RecordingReceiver receiver;
  WriteFrame(queue, 1, kId, Pattern(1, 1));
  // With its header this frame has 243 + 12 = 255 bytes and fills the ring exactly. The 13 bytes
  // of the frame before it are enough to keep it waiting.
  FakeClient largest(queue, 2, 243);
  queue.AddWaitingClient(&largest, false);
  queue.ServiceWaitingClients();
  EXPECT_EQ(largest.writes, 0);
  queue.ReadAndDispatch(receiver);
  queue.ServiceWaitingClients();
  EXPECT_EQ(largest.writes, 1);
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.got.size(), 2u);
  EXPECT_EQ(receiver.got[1], (Delivered{2, kId, Pattern(243, 2)}));
}

TEST(InterThreadQueTest, ImmediateClientWritesAtOnceAndSpillsWhenTheRingIsFull) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  WriteFrame(queue, 1, kId, Pattern(40, 1));
  FakeClient now(queue, 2, 100);
  // An immediate client does not wait for room. 52 bytes are in use, so 11 of its 112 go into the
  // ring and 101 into the overflow.
  queue.AddWaitingClient(&now, true);
  EXPECT_EQ(now.writes, 1);
  // The limit offered here is that of any frame and not that of the ring, because the overflow can
  // take the rest.
  EXPECT_EQ(now.asked, std::vector<std::int32_t>{kMaxQuePayload});
  EXPECT_FALSE(now.IsQueued());
  serviceAndPump(queue, receiver, 2);
  ASSERT_EQ(receiver.got.size(), 2u);
  EXPECT_EQ(receiver.got[1], (Delivered{2, kId, Pattern(100, 2)}));
}

TEST(InterThreadQueTest, ImmediateMessageLargerThanAnyFrameIsRefused) {
  interThreadQue queue(kRing);
  FakeClient huge(queue, 2, kMaxQuePayload + 1);
  queue.AddWaitingClient(&huge, true);
  // The size is checked before anything is written, so a refusal leaves no part of a frame in the
  // queue.
  EXPECT_EQ(huge.writes, 0);
  EXPECT_EQ(
      huge.refusals,
      (std::vector<std::pair<std::int32_t, std::int32_t>>{{kMaxQuePayload + 1, kMaxQuePayload}}));
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(InterThreadQueTest, ResetDropsEverythingAndForgetsWaitingClients) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  WriteFrame(queue, 1, kId, Pattern(200, 1));  // overflow and a pending reassembly
  queue.ServiceWaitingClients();
  queue.ReadAndDispatch(receiver);
  FakeClient waiting(queue, 2, 4);
  queue.AddWaitingClient(&waiting, false);
  // The reader has already begun to gather the 200-byte payload. If Reset kept that state, the
  // bytes of the next frame would be taken for the missing rest of the old one.
  queue.Reset();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(queue.IsRingMode());
  EXPECT_FALSE(waiting.IsQueued());
  queue.ServiceWaitingClients();
  EXPECT_EQ(waiting.writes, 0);

  WriteFrame(queue, 3, kId, Pattern(5, 3));
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.got.size(), 1u);
  EXPECT_EQ(receiver.got[0], (Delivered{3, kId, Pattern(5, 3)}));
}

TEST(InterThreadQueTest, PumpCalledFromInsideAReceiverDoesNothing) {
  interThreadQue queue(kRing);
  struct Reentrant final : interThreadQueUser {
    interThreadQue* queue = nullptr;
    std::vector<std::int32_t> handles;
    bool OnQueMessage(std::int32_t handle, std::int32_t, my_input_stream&) override {
      handles.push_back(handle);
      // The inner call returns without touching the queue, and the outer one carries on with frame
      // 2, so each handle is seen exactly once.
      queue->ReadAndDispatch(*this);
      return true;
    }
  } receiver;
  receiver.queue = &queue;
  WriteFrame(queue, 1, kId, Pattern(3, 1));
  WriteFrame(queue, 2, kId, Pattern(3, 2));
  queue.ReadAndDispatch(receiver);
  EXPECT_EQ(receiver.handles, (std::vector<std::int32_t>{1, 2}));
}

TEST(InterThreadQueTest, MsgQueOutputStreamWritesHandleAndIdWithoutPublishing) {
  interThreadQue queue(kRing);
  RecordingReceiver receiver;
  {
    // The stream writes only the handle and the id. The caller adds the length, here 4, and then
    // the payload. The id's four characters become an integer with the first in the highest byte.
    my_msg_que_output_stream out(queue, 7, "setp");
    out << std::int32_t{4} << std::int32_t{3};
  }
  queue.ReadAndDispatch(receiver);
  // Neither writing nor the end of the stream's scope publishes, so the frame stays hidden until
  // the explicit call.
  EXPECT_TRUE(receiver.got.empty());
  queue.Publish();
  queue.ReadAndDispatch(receiver);
  ASSERT_EQ(receiver.got.size(), 1u);
  EXPECT_EQ(receiver.got[0], (Delivered{7, 0x73657470, Hex("03000000")}));
}

}  // namespace
}  // namespace quillon::test
