#pragma once
// The engine's store of events and event payloads, made before processing starts so that the
// audio thread never allocates. The graph sizes it when it is built (EventDemand); a value sent
// to many pins at once shares one payload block, counted by reference. An exhausted pool gives
// no event (the poster's event is then not queued, as for any failed event allocation) and counts
// the loss; the audio master tells the user once.
// Thread: one at a time, the thread that drives the engine (GUI thread while the graph is built
// and the engine is stopped, the audio thread while it runs), except the growth hand-over: the
// audio thread asks (RequestGrowth, or an empty pool), the GUI thread builds and touches a slab of
// events (PrepareGrowth) and the audio thread takes it in at a block boundary (AdoptGrowth), lock
// free, so that it neither allocates nor meets a fresh page. Every event must be released before
// its pool is destroyed.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/events/TimedEvent.h"

namespace quillon {

// What a graph needs of the pool at once, counted while it is built.
struct EventDemand {
  std::int64_t events = 0;
  // Payload blocks of the largest class, one per output that can send a text or blob.
  std::int64_t largePayloads = 0;
};

class EventPool {
 public:
  static constexpr std::int32_t kDefaultEvents = 4096;
  // Payloads go into the smallest free block that holds them; larger than the largest class fails.
  static constexpr std::int32_t kLargestPayload = 65536;

  // A payload block and its class, with one reference held by whoever made it.
  struct Payload {
    EventPool* pool = nullptr;
    std::byte* data = nullptr;
    std::int32_t payloadClass = -1;
  };

  explicit EventPool(std::int32_t events = kDefaultEvents);
  ~EventPool();
  EventPool(const EventPool&) = delete;
  EventPool& operator=(const EventPool&) = delete;

  // A cleared event with these fields, or null when the pool is exhausted.
  TimedEvent* Make(std::int64_t time, std::int32_t type, std::int32_t parm1 = 0,
                   std::int32_t parm2 = 0, std::int32_t parm3 = 0, std::int32_t parm4 = 0);
  // Copies the two byte runs, one after the other, into owned extra data of the event.
  // False when no payload block is free, the payload is too large or a size is negative.
  bool AttachPayload(TimedEvent& event, const void* bytes, std::int32_t size,
                     const void* bytes2 = nullptr, std::int32_t size2 = 0);
  // The same copy as a payload of its own, for sharing among events; false as AttachPayload.
  bool MakePayload(Payload& payload, const void* bytes, std::int32_t size,
                   const void* bytes2 = nullptr, std::int32_t size2 = 0);
  // The event's extra data becomes the payload (one more reference).
  void SharePayload(TimedEvent& event, const Payload& payload);
  // Drops the maker's reference; the block is free once no event holds it either.
  void DropPayload(Payload& payload);
  // Returns the event and its payload to the pool they came from. Null is ignored.
  static void Release(TimedEvent* event);

  // Adds room for more events. Not while the engine processes.
  void Reserve(std::int32_t moreEvents);
  // Grows the pool, never shrinks it, until it holds what the demand names (events in use
  // count as held). Not while the engine processes.
  void Provide(const EventDemand& demand);
  // Audio thread: asks the GUI thread for at least `events` more (the largest ask stands).
  void RequestGrowth(std::int32_t events);
  // GUI thread: builds what was asked for, unless the last slab is still waiting. Never blocks.
  void PrepareGrowth();
  // Audio thread, between blocks: the prepared events join the free list. Never allocates.
  void AdoptGrowth();
  // Audio thread: room for `events` more events, each with a payload of `payloadSize` bytes when
  // that is more than 4, with `reserve` events to spare.
  bool HasRoom(std::int32_t events, std::int32_t payloadSize, std::int32_t reserve) const;
  std::int32_t FreeEvents() const { return freeEvents_; }
  std::int32_t TotalEvents() const { return totalEvents_; }
  // A loss the pool did not see itself (a message with no room anywhere), reported with its own.
  void CountLoss() { ++failures_; }
  // Events and payloads that could not be given since construction.
  std::int64_t Failures() const { return failures_; }

 private:
  struct PayloadClass {
    std::int32_t blockSize = 0;
    std::int32_t blocks = 0;
    std::int32_t freeBlocks = 0;
    std::vector<std::unique_ptr<std::byte[]>> storage;
    std::byte* free = nullptr;  // blocks linked through their first bytes
  };

  // Events made on the GUI thread, linked into a chain for the audio thread to splice in.
  struct Growth {
    std::unique_ptr<TimedEvent[]> slab;
    std::int32_t count = 0;
    std::unique_ptr<Growth> next;  // the slabs taken in before, kept until the pool goes
  };

  static void AddBlocks(PayloadClass& pc, std::int32_t count);
  std::unique_ptr<TimedEvent[]> MakeSlab(std::int32_t count, TimedEvent*& last);
  void ReleaseOne(TimedEvent* event);
  void ReleasePayload(TimedEvent& event);
  void Unref(std::byte* data, std::int32_t payloadClass);

  std::vector<std::unique_ptr<TimedEvent[]>> slabs_;
  TimedEvent* freeList_ = nullptr;
  std::int32_t freeEvents_ = 0;
  std::int32_t totalEvents_ = 0;
  std::array<PayloadClass, 6> payloads_;
  std::int64_t failures_ = 0;
  std::atomic<std::int32_t> wanted_{0};
  std::atomic<Growth*> prepared_{nullptr};
  std::unique_ptr<Growth> adopted_;
};

}  // namespace quillon
