#include "engine/events/EventPool.h"

#include <cstring>

namespace quillon {
namespace {

struct ClassSpec {
  std::int32_t blockSize;
  std::int32_t count;
};
// Many small payloads (texts, SysEx), a few large ones (blobs).
constexpr ClassSpec kPayloadClasses[] = {
    {64, 256}, {256, 64}, {1024, 32}, {4096, 8}, {16384, 4}, {EventPool::kLargestPayload, 2},
};

}  // namespace

EventPool::EventPool(std::int32_t events) {
  for (std::size_t c = 0; c < payloads_.size(); ++c) {
    auto& pc = payloads_[c];
    const auto payloadClass = kPayloadClasses[c];
    pc.blockSize = payloadClass.blockSize;
    pc.storage =
        std::make_unique<std::byte[]>(static_cast<std::size_t>(payloadClass.blockSize) * payloadClass.count);
    for (std::int32_t i = payloadClass.count - 1; i >= 0; --i) {
      void* block = pc.storage.get() + static_cast<std::size_t>(i) * payloadClass.blockSize;
      std::memcpy(block, &pc.free, sizeof(void*));
      pc.free = block;
    }
  }
  Reserve(events);
}

EventPool::~EventPool() = default;

void EventPool::Reserve(std::int32_t moreEvents) {
  if (moreEvents <= 0) return;
  auto slab = std::make_unique<TimedEvent[]>(static_cast<std::size_t>(moreEvents));
  for (std::int32_t i = 0; i < moreEvents; ++i) {
    slab[i].pool_ = this;
    slab[i].next = freeList_;
    freeList_ = &slab[i];
  }
  freeEvents_ += moreEvents;
  slabs_.push_back(std::move(slab));
}

TimedEvent* EventPool::Make(std::int64_t time, std::int32_t type, std::int32_t parm1,
                            std::int32_t parm2, std::int32_t parm3, std::int32_t parm4) {
  TimedEvent* e = freeList_;
  if (!e) {
    ++failures_;
    return nullptr;
  }
  freeList_ = e->next;
  --freeEvents_;
  e->next = e->prev = nullptr;
  e->time = time;
  e->type = type;
  e->parm1 = parm1;
  e->parm2 = parm2;
  e->parm3 = parm3;
  e->parm4 = parm4;
  e->extraData = nullptr;
  e->link = nullptr;
  e->call = nullptr;
  e->payloadClass_ = -1;
  return e;
}

bool EventPool::AttachPayload(TimedEvent& event, const void* bytes, std::int32_t size,
                              const void* bytes2, std::int32_t size2) {
  const std::int64_t total = std::int64_t{size} + size2;
  // A negative length would copy outside the block.
  if (size < 0 || size2 < 0) {
    ++failures_;
    return false;
  }
  for (std::size_t c = 0; c < payloads_.size(); ++c) {
    auto& pc = payloads_[c];
    if (total > pc.blockSize || !pc.free) continue;
    auto* block = static_cast<std::byte*>(pc.free);
    std::memcpy(&pc.free, block, sizeof(void*));
    if (size > 0) std::memcpy(block, bytes, static_cast<std::size_t>(size));
    if (size2 > 0) std::memcpy(block + size, bytes2, static_cast<std::size_t>(size2));
    ReleasePayload(event);
    event.extraData = block;
    event.payloadClass_ = static_cast<std::int32_t>(c);
    return true;
  }
  ++failures_;
  return false;
}

void EventPool::ReleasePayload(TimedEvent& event) {
  if (event.payloadClass_ < 0) return;
  auto& pc = payloads_[static_cast<std::size_t>(event.payloadClass_)];
  std::memcpy(event.extraData, &pc.free, sizeof(void*));
  pc.free = event.extraData;
  event.extraData = nullptr;
  event.payloadClass_ = -1;
}

void EventPool::ReleaseOne(TimedEvent* event) {
  ReleasePayload(*event);
  event->prev = nullptr;
  event->next = freeList_;
  freeList_ = event;
  ++freeEvents_;
}

void EventPool::Release(TimedEvent* event) {
  if (event && event->pool_) event->pool_->ReleaseOne(event);
}

}  // namespace quillon
