#pragma once
// The ring of host parameter changes that arrive on threads other than the GUI thread: 1024
// entries, any number of writers (lock-free claim by compare-exchange), one reader (the audio
// thread at the start of a block). A claimed entry is never overwritten before it was read: a
// full ring refuses the new entry instead.

#include <atomic>
#include <cstdint>

namespace quillon {

class QnAudioMaster;

// A host parameter (or program) wrapper queued in the ring; it keeps its latest value itself.
class QueuedParameter {
 public:
  virtual ~QueuedParameter() = default;
  // Audio thread, at block start: applies the queued change to the DSP side.
  virtual void ApplyQueued(QnAudioMaster& engine) = 0;
};

class HostParameterRing {
 public:
  static constexpr std::uint32_t kSlots = 1024;

  HostParameterRing();

  // Any thread. False when all 1024 entries are taken: the object is not queued and the caller
  // keeps its change.
  [[nodiscard]] bool Push(QueuedParameter* object);
  // Reader only: the oldest entry, or null when the ring is empty or the oldest entry is still
  // being written.
  QueuedParameter* Pop();
  // Reader only: Pop would give an entry.
  bool HasEntries() const;

 private:
  struct Cell {
    std::atomic<std::uint32_t> sequence;
    QueuedParameter* object = nullptr;
  };

  Cell cells_[kSlots];
  alignas(64) std::atomic<std::uint32_t> writeIndex_{0};
  alignas(64) std::uint32_t readIndex_ = 0;
};

}  // namespace quillon
