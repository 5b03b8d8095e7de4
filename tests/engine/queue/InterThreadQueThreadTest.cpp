// Two threads push framed messages of random sizes through a queue, by every road a writer has
// (whole frames, field-by-field publishing, waiting and immediate clients), with overflow and
// reassembly; the reader checks order and every byte. Runs under ThreadSanitizer in CI.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <random>
#include <string>
#include <thread>

#include "engine/queue/interThreadQue.h"
#include "tests/engine/queue/QueTestSupport.h"

namespace quillon::test {
namespace {

// A road's number is also the handle of its frames, which is how the reader knows which road a
// message came by. kRoadCount serves as array size and as upper bound.
enum Road { kWholeFrame, kFieldByField, kWaitingClient, kImmediateClient, kRoadCount };
constexpr std::int32_t kFrameId = 0x73747273;
constexpr int kMessages = 3000;
constexpr auto kHangGuard = std::chrono::seconds(60);

std::uint32_t seedOf(int road, std::size_t index) {
  // Lets the reader rebuild a payload from road and index alone. Indexes stay below 3000, so seeds
  // of different roads never meet: message 5 of road 2 gets 2000006 + 5 = 2000011.
  return static_cast<std::uint32_t>(road * 1000003 + index);
}

// Both threads only read the plan once it is made. Order is kept per road because a waiting
// client's frame may be overtaken by later frames of other roads.
struct Plan {
  std::vector<int> roads;                       // in writing order
  std::vector<std::int32_t> sizes[kRoadCount];  // per road, in order
};

Plan makePlan(std::int32_t ringSize) {
  // A fixed seed per ring size makes every run of the same build use the same plan.
  std::mt19937 random(ringSize);
  std::uniform_int_distribution<int> percent(0, 99);
  Plan plan;
  for (int i = 0; i < kMessages; ++i) {
    const int r = percent(random);
    // Half the messages are whole frames, 15 percent go field by field, 25 by the waiting client
    // and 10 by the immediate one. A draw of 70, for example, gives the waiting client.
    const int road = r < 50   ? kWholeFrame
                     : r < 65 ? kFieldByField
                     : r < 90 ? kWaitingClient
                              : kImmediateClient;
    const int bucket = percent(random);
    std::int32_t most = bucket < 60   ? 64
                        : bucket < 85 ? ringSize / 2
                        : bucket < 95 ? ringSize
                                      : 3 * ringSize;
    // A larger message would be refused and stay pending in the client, so the writer could never
    // finish.
    if (road == kWaitingClient) most = std::min(most, ringSize - 13);
    plan.roads.push_back(road);
    plan.sizes[road].push_back(std::uniform_int_distribution<std::int32_t>(0, most)(random));
  }
  return plan;
}

// Sends the sizes pushed to it, one frame per service (waiting) or at once (immediate).
class PlannedClient final : public QueClient {
 public:
  PlannedClient(interThreadQue& queue, int road) : queue_(queue), road_(road) {}
  void Push(std::int32_t size) { pending_.push_back(size); }
  bool Done() const { return pending_.empty(); }
  // Only looks at the front, since a waiting client may be asked again before there is room. A
  // size must therefore be pushed before the client is added: front() on an empty deque is
  // undefined.
  std::int32_t MessageSize(std::int32_t) override { return pending_.front(); }
  void WriteMessage(my_output_stream& stream, std::int32_t payloadSize) override {
    stream << std::int32_t{road_} << kFrameId << payloadSize;
    // sent_ counts in writing order, which matches the index the reader keeps for this road and so
    // gives the same seed.
    const Bytes payload = Pattern(payloadSize, seedOf(road_, sent_++));
    stream.Write(payload.data(), payloadSize);
    pending_.pop_front();
    // Sizes pushed while the client was already listed are sent by listing it again, one frame per
    // entry.
    if (!pending_.empty() && road_ == kWaitingClient) queue_.AddWaitingClient(this, false);
  }
  void OnMessageRefused(std::int32_t, std::int32_t) override { refused = true; }
  bool refused = false;

 private:
  interThreadQue& queue_;
  int road_;
  std::deque<std::int32_t> pending_;
  std::size_t sent_ = 0;
};

class CheckingReceiver final : public interThreadQueUser {
 public:
  explicit CheckingReceiver(const Plan& plan) : plan_(plan) {}
  bool OnQueMessage(std::int32_t handle, std::int32_t id, my_input_stream& stream) override {
    if (!error.empty()) return true;
    // Comes first because the handle is used as an array index right after.
    if (handle < 0 || handle >= kRoadCount || id != kFrameId) return fail("bad header", handle, 0);
    const std::size_t index = next_[handle]++;
    if (index >= plan_.sizes[handle].size()) return fail("extra message", handle, index);
    if (stream.Remaining() != plan_.sizes[handle][index])
      return fail("wrong length", handle, index);
    buffer_.resize(static_cast<std::size_t>(stream.Remaining()));
    stream.Read(buffer_.data(), static_cast<std::int32_t>(buffer_.size()));
    if (buffer_ != Pattern(static_cast<std::int32_t>(buffer_.size()), seedOf(handle, index)))
      return fail("wrong bytes", handle, index);
    ++received;
    return true;
  }
  // Plain members are enough: only the reader thread touches them until it has been joined.
  int received = 0;
  std::string error;

 private:
  bool fail(const char* what, std::int32_t road, std::size_t index) {
    error = std::string(what) + " on road " + std::to_string(road) + " message " +
            std::to_string(index);
    // Returning true lets a check return this call directly. The reader loop stops because error
    // is set, not because of the result.
    return true;
  }
  const Plan& plan_;
  std::size_t next_[kRoadCount] = {};
  Bytes buffer_;
};

void writeFieldByField(interThreadQue& queue, std::int32_t size, std::uint32_t seed,
                       std::mt19937& random) {
  my_output_stream& out = queue.PublishingStream();
  out << std::int32_t{kFieldByField} << kFrameId << size;
  const Bytes payload = Pattern(size, seed);
  for (std::int32_t at = 0; at < size;) {
    // Pieces have at least 1 byte, so the loop always advances; 10 bytes might go as 4, 5 and 1.
    // Each is published at once, so the reader can meet a frame cut at any point. A size of 0
    // writes the header alone.
    const std::int32_t n = std::uniform_int_distribution<std::int32_t>(1, size - at)(random);
    out.Write(payload.data() + at, n);
    at += n;
  }
}

class InterThreadQueThreadTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(InterThreadQueThreadTest, EveryMessageArrivesWholeAndInOrderOnEveryRoad) {
  const std::int32_t ringSize = GetParam();
  const Plan plan = makePlan(ringSize);
  interThreadQue queue(ringSize);
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  auto late = [&] { return std::chrono::steady_clock::now() > deadline; };

  PlannedClient waiting(queue, kWaitingClient);
  PlannedClient immediate(queue, kImmediateClient);
  std::atomic<bool> writerTimedOut{false};
  bool sawOverflow = false;
  std::thread writer([&] {
    std::mt19937 random(7);
    std::size_t sent[kRoadCount] = {};
    for (int road : plan.roads) {
      const std::int32_t size = plan.sizes[road][sent[road]];
      const std::uint32_t seed = seedOf(road, sent[road]++);
      switch (road) {
        case kWholeFrame:
          WriteFrame(queue, kWholeFrame, kFrameId, Pattern(size, seed));
          break;
        case kFieldByField:
          writeFieldByField(queue, size, seed, random);
          break;
        case kWaitingClient:
          waiting.Push(size);
          queue.AddWaitingClient(&waiting, false);
          break;
        default:
          immediate.Push(size);
          queue.AddWaitingClient(&immediate, true);
      }
      // Looked at before the service below, which may empty the overflow again.
      sawOverflow = sawOverflow || !queue.IsRingMode();
      queue.ServiceWaitingClients();
    }
    // Only this thread moves overflow into the ring, so it must stay until the client has sent
    // everything and the overflow is empty. Leaving earlier would strand the last frames.
    while (!(waiting.Done() && queue.IsRingMode())) {
      if (late()) {
        writerTimedOut = true;
        return;
      }
      queue.ServiceWaitingClients();
      std::this_thread::yield();
    }
  });

  CheckingReceiver receiver(plan);
  std::thread reader([&] {
    while (receiver.received < kMessages && receiver.error.empty() && !late()) {
      const int before = receiver.received;
      queue.ReadAndDispatch(receiver);
      if (receiver.received == before) std::this_thread::yield();
    }
  });
  // Both joins come before the checks, which read what the threads wrote without locks.
  writer.join();
  reader.join();

  // Makes sure the plan did reach the overflow; without that the run would prove little about it.
  EXPECT_TRUE(sawOverflow);
  EXPECT_EQ(receiver.error, "");
  EXPECT_FALSE(writerTimedOut);
  EXPECT_EQ(receiver.received, kMessages);
  EXPECT_FALSE(waiting.refused || immediate.refused);
  EXPECT_TRUE(queue.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(RingSizes, InterThreadQueThreadTest,
                         ::testing::Values(interThreadQue::kGuiToDspRingSize,
                                           interThreadQue::kDspToGuiRingSize));

}  // namespace
}  // namespace quillon::test
