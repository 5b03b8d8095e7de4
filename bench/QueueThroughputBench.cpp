// Messages per second through an inter-thread queue's ring: whole frames written and published,
// then read and dispatched, on one thread (the copy and bookkeeping cost without contention).

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/queue/MyStreams.h"
#include "engine/queue/interThreadQue.h"
#include "engine/queue/interThreadQueUser.h"

namespace quillon {
namespace {

class Sink final : public interThreadQueUser {
 public:
  bool OnQueMessage(std::int32_t, std::int32_t, my_input_stream& stream) override {
    // Messages within a run have equal length, so the vector grows on the first one and later
    // calls reuse its memory, which keeps the allocator out of the timing.
    buffer_.resize(static_cast<std::size_t>(stream.Remaining()));
    stream.Read(buffer_.data(), static_cast<std::int32_t>(buffer_.size()));
    benchmark::DoNotOptimize(buffer_.data());
    return true;
  }

 private:
  std::vector<std::uint8_t> buffer_;
};

void BM_RingThroughput(benchmark::State& state) {
  const auto payload = static_cast<std::int32_t>(state.range(0));
  const std::int32_t ringSize = interThreadQue::kGuiToDspRingSize;
  interThreadQue queue(ringSize);
  Sink sink;
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(payload), 0x5a);
  const std::int32_t frame = payload + 12;
  // Whole frames that fit in ringSize - 1 bytes, since nothing is read until the batch is written.
  // The floor of 1 keeps the batch from being empty when a frame is larger.
  const std::int32_t perBatch = std::max(1, (ringSize - 1) / frame);
  for (auto _ : state) {
    for (std::int32_t i = 0; i < perBatch; ++i) {
      // Three 32-bit words, the 12 bytes added in frame; the last gives the length of the payload
      // that follows.
      const std::int32_t header[3] = {1, 0x41424344, payload};
      queue.Write(12, header);
      queue.Write(payload, bytes.data());
    }
    // One publish per batch, so its cost is spread over perBatch messages.
    queue.Publish();
    queue.ServiceWaitingClients();
    queue.ReadAndDispatch(sink);
  }
  state.SetItemsProcessed(state.iterations() * perBatch);
  // Headers count as bytes too: a 4-byte payload is reported as 16.
  state.SetBytesProcessed(state.iterations() * perBatch * frame);
}
BENCHMARK(BM_RingThroughput)->Arg(4)->Arg(64)->Arg(1024)->Arg(16384);

}  // namespace
}  // namespace quillon
