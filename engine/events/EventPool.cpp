/*
 * Hands out timed events and reference-counted payload blocks from memory set aside beforehand, so
 * that Make and MakePayload allocate nothing. When the events run out, Make fails and leaves a
 * request in wanted_; PrepareGrowth allocates a slab for it and leaves it in prepared_, and
 * AdoptGrowth links that slab into the free list. Those two atomics are the hand-over between
 * threads. The free lists and counts are changed without a lock, so the calls that touch them must
 * not overlap.
 */
#include "engine/events/EventPool.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace quillon {
namespace {

struct ClassSize {
  std::int32_t blockSize;
  std::int32_t count;
};
// Many small payloads (texts, SysEx), a few large ones (blobs).
constexpr ClassSize kPayloadClasses[] = {
    {64, 256}, {256, 64}, {1024, 32}, {4096, 8}, {16384, 4}, {EventPool::kLargestPayload, 2},
};
// Provide enlarges this class, so the largest size must stay in the last row.
constexpr std::size_t kLargestClass = std::size(kPayloadClasses) - 1;

// Each block starts with its reference count; the payload follows, 16-byte aligned.
constexpr std::size_t kHeader = 16;

// Takes the address of the payload, not of the block: the count lies kHeader bytes before it.
std::int32_t& refsOf(std::byte* data) { return *reinterpret_cast<std::int32_t*>(data - kHeader); }

}  // namespace

EventPool::EventPool(std::int32_t events) {
  for (std::size_t c = 0; c < payloads_.size(); ++c) {
    payloads_[c].blockSize = kPayloadClasses[c].blockSize;
    AddBlocks(payloads_[c], kPayloadClasses[c].count);
  }
  Reserve(events);
}

// Frees a slab that was prepared but not adopted.
EventPool::~EventPool() { delete prepared_.exchange(nullptr); }

void EventPool::AddBlocks(PayloadClass& pc, std::int32_t count) {
  if (count <= 0) return;
  // A 64-byte class has a stride of 80: the first payload starts at byte 16, the second at 96.
  const std::size_t stride = kHeader + static_cast<std::size_t>(pc.blockSize);
  auto storage = std::make_unique<std::byte[]>(stride * static_cast<std::size_t>(count));
  for (std::int32_t i = count - 1; i >= 0; --i) {
    std::byte* data = storage.get() + static_cast<std::size_t>(i) * stride + kHeader;
    // A free block keeps the link to the next free one in its own payload bytes. Going from the
    // last block to the first makes the list hand out the lowest address first.
    std::memcpy(data, &pc.free, sizeof(void*));
    pc.free = data;
  }
  pc.blocks += count;
  pc.freeBlocks += count;
  pc.storage.push_back(std::move(storage));
}

// Constructing every event writes it, so its pages are in place before the audio thread uses it.
std::unique_ptr<TimedEvent[]> EventPool::MakeSlab(std::int32_t count, TimedEvent*& last) {
  auto slab = std::make_unique<TimedEvent[]>(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    slab[i].pool_ = this;
    slab[i].next = i + 1 < count ? &slab[i + 1] : nullptr;
  }
  last = &slab[count - 1];
  return slab;
}

void EventPool::Reserve(std::int32_t moreEvents) {
  if (moreEvents <= 0) return;
  TimedEvent* last = nullptr;
  auto slab = MakeSlab(moreEvents, last);
  last->next = freeList_;
  freeList_ = slab.get();
  freeEvents_ += moreEvents;
  totalEvents_ += moreEvents;
  // Moving the slab's pointer leaves the events where they are, so the links made above stay good.
  slabs_.push_back(std::move(slab));
}

// Tops the pool up to the demand and never shrinks it: with 4096 events in total, a demand for
// 5000 reserves 904. It compares with the total and not with what is free.
void EventPool::Provide(const EventDemand& demand) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max() / 2;
  const std::int64_t events = std::min(demand.events, kMost);
  if (events > totalEvents_) Reserve(static_cast<std::int32_t>(events - totalEvents_));
  PayloadClass& large = payloads_[kLargestClass];
  const std::int64_t blocks = std::min<std::int64_t>(demand.largePayloads, 1024);
  if (blocks > large.blocks) AddBlocks(large, static_cast<std::int32_t>(blocks - large.blocks));
}

// Keeps the largest request: 2000 after a pending 4096 changes nothing. A failed exchange reloads
// asked, so the loop compares again with the newest value.
void EventPool::RequestGrowth(std::int32_t events) {
  std::int32_t asked = wanted_.load(std::memory_order_relaxed);
  while (events > asked && !wanted_.compare_exchange_weak(asked, events, std::memory_order_release,
                                                          std::memory_order_relaxed)) {
  }
}

void EventPool::PrepareGrowth() {
  // The slab before is not taken in yet: the ask waits for the next call.
  if (prepared_.load(std::memory_order_acquire) != nullptr) return;
  constexpr std::int32_t kMostAtOnce = 1 << 20;
  const std::int32_t asked = wanted_.exchange(0, std::memory_order_acquire);
  if (asked <= 0) return;
  auto growth = std::make_unique<Growth>();
  // Small requests are raised to the default and huge ones cut to 1048576 events.
  growth->count = std::clamp(asked, kDefaultEvents, kMostAtOnce);
  TimedEvent* last = nullptr;
  growth->slab = MakeSlab(growth->count, last);
  // The release pairs with the acquire in AdoptGrowth, so the events' contents are visible before
  // the pointer is used.
  prepared_.store(growth.release(), std::memory_order_release);
}

void EventPool::AdoptGrowth() {
  // Looked at every block: a plain load first spares the locked exchange while there is none.
  if (!prepared_.load(std::memory_order_relaxed)) return;
  std::unique_ptr<Growth> growth(prepared_.exchange(nullptr, std::memory_order_acquire));
  if (!growth) return;
  // One link joins the whole slab to the free list, whatever its size.
  growth->slab[growth->count - 1].next = freeList_;
  freeList_ = growth->slab.get();
  freeEvents_ += growth->count;
  totalEvents_ += growth->count;
  // The slab is kept alive in a chain of Growth objects, which needs no allocation here, unlike a
  // push into slabs_.
  growth->next = std::move(adopted_);
  adopted_ = std::move(growth);
}

bool EventPool::HasRoom(std::int32_t events, std::int32_t payloadSize, std::int32_t reserve) const {
  if (std::int64_t{freeEvents_} < std::int64_t{events} + reserve) return false;
  // Up to 4 bytes need no block, so only the events count.
  if (payloadSize <= 4) return true;
  std::int64_t blocks = 0;
  // Every class that is big enough counts, because MakePayload moves on to a larger one when the
  // fitting class is empty. For 100 bytes a fresh pool has 64 + 32 + 8 + 4 + 2 = 110 blocks.
  for (const auto& pc : payloads_)
    if (payloadSize <= pc.blockSize) blocks += pc.freeBlocks;
  return blocks >= events;
}

TimedEvent* EventPool::Make(std::int64_t time, std::int32_t type, std::int32_t parm1,
                            std::int32_t parm2, std::int32_t parm3, std::int32_t parm4) {
  TimedEvent* e = freeList_;
  if (!e) {
    ++failures_;
    // Asks for as many events as there are now, which doubles the pool within the limit of
    // PrepareGrowth. The present call still fails, so callers must handle null.
    RequestGrowth(std::max(totalEvents_, kDefaultEvents));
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
  e->timeDelta = 0;
  e->extraData = nullptr;
  e->link = nullptr;
  e->call = nullptr;
  // Marks an event without a pool block; ReleasePayload then leaves extraData alone.
  e->payloadClass_ = -1;
  return e;
}

bool EventPool::MakePayload(Payload& payload, const void* bytes, std::int32_t size,
                            const void* bytes2, std::int32_t size2) {
  payload = {};
  // Summed in 64 bits, so two large sizes cannot wrap to a small total.
  const std::int64_t total = std::int64_t{size} + size2;
  // A negative length would copy outside the block.
  if (size < 0 || size2 < 0) {
    ++failures_;
    return false;
  }
  for (std::size_t c = 0; c < payloads_.size(); ++c) {
    auto& pc = payloads_[c];
    if (total > pc.blockSize || !pc.free) continue;
    std::byte* block = pc.free;
    // The link must be read before the payload bytes overwrite it.
    std::memcpy(&pc.free, block, sizeof(void*));
    --pc.freeBlocks;
    if (size > 0) std::memcpy(block, bytes, static_cast<std::size_t>(size));
    if (size2 > 0) std::memcpy(block + size, bytes2, static_cast<std::size_t>(size2));
    // This first reference belongs to the Payload handle and lasts until DropPayload.
    refsOf(block) = 1;
    payload = {this, block, static_cast<std::int32_t>(c)};
    return true;
  }
  ++failures_;
  return false;
}

bool EventPool::AttachPayload(TimedEvent& event, const void* bytes, std::int32_t size,
                              const void* bytes2, std::int32_t size2) {
  Payload payload;
  if (!MakePayload(payload, bytes, size, bytes2, size2)) return false;
  // The count goes from 1 to 2 here and back to 1 with the drop, which leaves the event as the
  // only holder.
  SharePayload(event, payload);
  DropPayload(payload);
  return true;
}

void EventPool::SharePayload(TimedEvent& event, const Payload& payload) {
  if (!payload.data) return;
  // Counted up before the event lets go of its old payload: if both are the same block, releasing
  // first could free it.
  ++refsOf(payload.data);
  ReleasePayload(event);
  event.extraData = payload.data;
  event.payloadClass_ = payload.payloadClass;
}

void EventPool::DropPayload(Payload& payload) {
  if (payload.data) Unref(payload.data, payload.payloadClass);
  payload = {};
}

void EventPool::Unref(std::byte* data, std::int32_t payloadClass) {
  if (--refsOf(data) > 0) return;
  auto& pc = payloads_[static_cast<std::size_t>(payloadClass)];
  // The last holder is gone, so the first payload bytes become the free link again.
  std::memcpy(data, &pc.free, sizeof(void*));
  pc.free = data;
  ++pc.freeBlocks;
}

void EventPool::ReleasePayload(TimedEvent& event) {
  if (event.payloadClass_ < 0) return;
  Unref(static_cast<std::byte*>(event.extraData), event.payloadClass_);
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
  // The event names its own pool, so no caller has to know it. Null and events without a pool are
  // ignored.
  if (event && event->pool_) event->pool_->ReleaseOne(event);
}

}  // namespace quillon
