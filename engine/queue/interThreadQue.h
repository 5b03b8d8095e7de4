#pragma once
// One-direction queue of framed messages between two threads (GUI-to-DSP: ring of 32768 bytes;
// DSP-to-GUI: ring of 10000 bytes). The writer never waits: what does not fit in the lock-free
// ring goes to an overflow chain of 1024-byte blocks, and the writer-side service moves it on
// later, so bytes always reach the reader in the order written. Writers that compose their
// message only when there is room wait as QueClients. The reader pump hands each complete
// message to a receiver by handle; a message too large for the ring is gathered whole first.
//
// A queue whose writer is the audio thread (DSP-to-GUI) is made with an overflow limit: its
// overflow blocks are allocated at construction and never grow. A frame that does not fit whole
// into the ring and the rest of the limit is dropped and counted; the first drop since
// construction or Reset also writes one "mbox" frame (into room kept for it) saying what was
// lost: console lines ("prnt", a monitor's) are a notice for the record only; the first loss of
// anything else is told as a warning too. Waiting clients (the latest values of parameters) have
// room of their own beyond the limit, and are served in overflow mode as well, so that endless
// console lines never starve them.
//
// Threads: one writer thread and one reader thread per queue, no locks. Writer: Write, Publish,
// PublishingStream, AddWaitingClient, ServiceWaitingClients. Reader: ReadAndDispatch. The
// statistics (IsEmpty, ReadAvailable, IsRingMode, counters) may be read from any thread and are
// indicative. Reset only while neither thread uses the queue.

#include <atomic>
#include <cstdint>

#include "engine/queue/MyLinkedBlockQue.h"
#include "engine/queue/MyStreams.h"
#include "engine/queue/QueClient.h"
#include "engine/queue/QueMessageHeader.h"
#include "engine/queue/lock_free_fifo.h"

namespace quillon {

class interThreadQueUser;

class interThreadQue {
 public:
  static constexpr std::int32_t kGuiToDspRingSize = 32768;
  static constexpr std::int32_t kDspToGuiRingSize = 10000;
  // Room a waiting client leaves beyond its frame, for writers that do not wait.
  static constexpr std::int32_t kWaitingClientSpare = 96;
  // Overflow limit of the DSP-to-GUI queue: bursts of more than this wait in no queue.
  static constexpr std::int32_t kDspToGuiOverflowLimit = 65536;
  // Room beyond the overflow limit that only waiting clients' frames may take.
  static constexpr std::int32_t kClientRoom = 8192;

  // An overflow limit of 0: unbounded (a writer that may allocate).
  explicit interThreadQue(std::int32_t ringSize, std::int32_t overflowLimit = 0);
  interThreadQue(const interThreadQue&) = delete;
  interThreadQue& operator=(const interThreadQue&) = delete;

  // Writer: appends bytes; never blocks. Visible to the reader after Publish(). With an overflow
  // limit the bytes must be whole frames written in order (any split), and a frame past the
  // limit is dropped whole.
  void Write(std::int32_t count, const void* data);
  // Writer: makes every whole frame written so far visible (in ring mode; in overflow mode the
  // service publishes once the overflow has moved into the ring).
  void Publish();
  // Writer: a stream whose every Write appends and publishes at once, for senders that write a
  // frame field by field (the reader holds a header until its payload is there).
  my_output_stream& PublishingStream() { return publishing_; }

  // Writer: `immediate` writes the client's message now (MessageSize(kMaxQuePayload), spilling
  // into the overflow when needed; a larger one is refused); otherwise the client waits in the list (once) until the
  // service finds room.
  void AddWaitingClient(QueClient* client, bool immediate);
  // Writer, periodically: in overflow mode moves the overflow into the ring and publishes
  // (with an overflow limit, clients are then served into the overflow while their room holds
  // them); in ring mode serves waiting clients from the head while the ring has room for each.
  void ServiceWaitingClients();
  // The largest payload a waiting client is offered; a larger message is refused.
  std::int32_t MaxWaitingPayload() const { return ring_.Size() - 13; }

  // Reader, periodically: hands every complete message to `receiver`, then skips whatever
  // part of its payload the receiver left unread. A nested call (from inside a receiver)
  // returns at once.
  void ReadAndDispatch(interThreadQueUser& receiver);

  bool IsEmpty() const;
  std::int32_t ReadAvailable() const;
  bool IsRingMode() const { return ringMode_.load(std::memory_order_relaxed); }
  // Messages of waiting clients refused as too large; frames dropped as damaged.
  std::int32_t RefusedCount() const { return refused_.load(std::memory_order_relaxed); }
  std::int32_t FramingErrorCount() const { return framingErrors_.load(std::memory_order_relaxed); }
  // Frames dropped at the overflow limit; of them, console lines ("prnt").
  std::int32_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }
  std::int32_t DroppedPrintCount() const { return droppedPrints_.load(std::memory_order_relaxed); }
  std::int32_t RingSize() const { return ring_.Size(); }
  // Writer: blocks of the overflow chain (they are never freed before destruction).
  std::int32_t OverflowBlockCount() const { return overflow_.BlockCount(); }

  // Empties ring, overflow and reassembly, forgets a pending header and the waiting clients
  // (their queued marks cleared). Undelivered messages are dropped.
  void Reset();

 private:
  class PublishingOutput final : public my_output_stream {
   public:
    explicit PublishingOutput(interThreadQue& queue) : queue_(queue) {}
    void Write(const void* data, std::int32_t count) override;

   private:
    interThreadQue& queue_;
  };

  // Writes straight into ring or overflow, past the frame tracking (the drop report).
  class UnframedOutput final : public my_output_stream {
   public:
    explicit UnframedOutput(interThreadQue& queue) : queue_(queue) {}
    void Write(const void* data, std::int32_t count) override;

   private:
    interThreadQue& queue_;
  };

  void writeBytes(std::int32_t count, const std::uint8_t* bytes);
  void writeFramed(std::int32_t count, const std::uint8_t* bytes);
  bool hasRoomFor(std::int32_t count) const;
  void dropFrame(std::int32_t id);
  // Serves waiting clients from the head while `free` holds each one's frame and `spare` more.
  // Answers whether one wrote.
  bool serveClients(std::int32_t free, std::int32_t spare, std::int32_t mostFree);
  void moveOverflow();
  void refuse(QueClient* client, std::int32_t size, std::int32_t limit);
  void noteOverflowBytes() {
    overflowBytes_.store(overflow_.ReadAvailable(), std::memory_order_relaxed);
  }
  bool servePending(interThreadQueUser& receiver);
  void dispatch(InterThreadQueBase& source, interThreadQueUser& receiver);

  lock_free_fifo ring_;
  PublishingOutput publishing_{*this};
  // Writer side.
  QueuedUsers waiting_;
  MyLinkedBlockQue overflow_;
  std::atomic<bool> ringMode_{true};
  std::atomic<std::int32_t> overflowBytes_{0};
  std::atomic<std::int32_t> refused_{0};
  // Overflow limit and the writer's place in the frame it is writing (limited queues only).
  std::int32_t overflowLimit_;
  std::uint8_t header_[kQueHeaderSize] = {};
  std::int32_t headerFill_ = 0;
  std::int32_t payloadLeft_ = 0;
  bool droppingFrame_ = false;
  bool printDropReported_ = false;
  bool otherDropReported_ = false;
  bool servingClient_ = false;  // a waiting client writes: its frame may use kClientRoom
  std::atomic<std::int32_t> dropped_{0};
  std::atomic<std::int32_t> droppedPrints_{0};
  // Reader side.
  MyLinkedBlockQue reassembly_;
  QueMessageHeader pending_{};
  bool waitingForPayload_ = false;
  bool dispatching_ = false;
  std::atomic<std::int32_t> framingErrors_{0};
};

}  // namespace quillon
