#pragma once
// The engine's store of events and event payloads, made before processing starts so that the
// audio thread never allocates. An exhausted pool gives no event (the poster's event is then not
// queued, as for any failed event allocation) and counts the loss.
// Thread: one at a time, the thread that drives the engine (GUI thread while the graph is built
// and the engine is stopped, the audio thread while it runs). Every event must be released before
// its pool is destroyed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/events/TimedEvent.h"

namespace quillon {

class EventPool {
 public:
  static constexpr std::int32_t kDefaultEvents = 4096;
  // Payloads go into the smallest free block that holds them; larger than the largest class fails.
  static constexpr std::int32_t kLargestPayload = 65536;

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
  // Returns the event and its payload to the pool they came from. Null is ignored.
  static void Release(TimedEvent* event);

  // Adds room for more events. Not while the engine processes.
  void Reserve(std::int32_t moreEvents);
  std::int32_t FreeEvents() const { return freeEvents_; }
  // Events and payloads that could not be given since construction.
  std::int64_t Failures() const { return failures_; }

 private:
  struct PayloadClass {
    std::int32_t blockSize = 0;
    std::unique_ptr<std::byte[]> storage;
    void* free = nullptr;  // blocks linked through their first bytes
  };

  void ReleaseOne(TimedEvent* event);
  void ReleasePayload(TimedEvent& event);

  std::vector<std::unique_ptr<TimedEvent[]>> slabs_;
  TimedEvent* freeList_ = nullptr;
  std::int32_t freeEvents_ = 0;
  std::array<PayloadClass, 6> payloads_;
  std::int64_t failures_ = 0;
};

}  // namespace quillon
