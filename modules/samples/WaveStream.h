#pragma once
// The samples of one WAV file's "data" chunk, kept in memory ahead of the audio thread so that
// playing in real time never touches the disk. The file's first kCacheBytes and the first
// kCacheBytes of its loop are read when the file is loaded; the worker keeps a ring filled ahead
// of wherever the audio thread reads, large enough for the largest host block at the fastest
// pitch of the pin's range (RingBytesFor). Its rounds at its interval keep the ring full while
// the reads go at real time and the file's pitch, and stop a while after the reads stop; a read
// wakes it (a system call) only when less than half the ring is left ahead, and a Seek or a
// PostLoad always does. In real time the audio
// thread only copies: bytes the worker has not brought in time read as zeros and count as an
// underrun. While the host renders offline there is no deadline, and ReadDirect reads them from
// the file instead.
//
// Threads: Load on the GUI thread while the stream is not attached (a module's Open); Attach
// and Detach likewise. PostLoad, TakeLoaded, Seek and Read on the audio thread once attached;
// Poll on the worker. Files are named as the engine resolves them.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "modules/samples/WaveFileLayout.h"
#include "platform/files/Files.h"
#include "platform/threads/PollingWorker.h"
#include "platform/threads/RecentWork.h"

namespace quillon {

class IQnAudioMaster;

class WaveStream : private platform::PollingWorker::Client {
 public:
  static constexpr std::int64_t kCacheBytes = 64 * 1024;
  static constexpr std::int64_t kLeastRingBytes = 64 * 1024;
  // What one read-ahead must cover: a host block of this many samples at 10 V (32 times the
  // file's own pitch).
  static constexpr std::int64_t kLargestHostBlock = 2048;
  static constexpr std::int64_t kFastestPitchRatio = 32;
  static constexpr std::size_t kLongestName = 1024;

  struct Loaded {
    WaveRefusal refusal;
    WaveFileLayout layout;  // valid when refusal is none
  };

  WaveStream();
  ~WaveStream() override;
  WaveStream(const WaveStream&) = delete;
  WaveStream& operator=(const WaveStream&) = delete;

  // Opens `name` now (not on the audio thread, not attached).
  Loaded Load(IQnAudioMaster& engine, const std::u16string& name);
  // The worker serves this stream until Detach (which waits for a running Poll).
  void Attach(IQnAudioMaster& engine);
  void Detach();

  // Audio thread. Asks the worker to load `name` in place of the current file; from now until
  // TakeLoaded answers, nothing may be read. False (nothing asked) while an earlier ask is pending
  // or when the name is too long to pass.
  bool PostLoad(const std::u16string& name);
  // The answer to the last PostLoad, once the worker has given it.
  std::optional<Loaded> TakeLoaded();
  // Reads go on from `position` (bytes from the data start).
  void Seek(std::int64_t position);
  // Reads go sequentially from the last Seek. Peek points `bytes` at what memory holds of the
  // `count` bytes from `position` on, in one piece, and gives its length: 0 when the worker has
  // not brought them yet. ReadTo tells the worker the reads reached `position`, with `missed`
  // when bytes on the way were not in memory (read as zeros): an underrun.
  std::int64_t Peek(std::int64_t position, std::int64_t count, const std::uint8_t*& bytes) const;
  void ReadTo(std::int64_t position, bool missed);
  // `count` bytes from `position` on into `bytes` (Peek, copy, ReadTo); what is not in memory
  // yet reads as zeros.
  void Read(std::int64_t position, std::int64_t count, std::uint8_t* bytes);
  // Audio thread, offline only: `count` bytes from `position` on straight from the file (zeros
  // past what it holds), then ReadTo.
  void ReadDirect(std::int64_t position, std::int64_t count, std::uint8_t* bytes);
  std::int64_t Underruns() const { return underruns_.load(std::memory_order_relaxed); }
  // Any thread while no load is pending: the bytes held for the file (head and loop caches, ring).
  std::int64_t HeldBytes() const { return 2 * kCacheBytes + ringBytes_; }
  // The ring for a file of that layout played at `outputRate`: two read-aheads, no more than the
  // file holds beyond the head cache.
  static std::int64_t RingBytesFor(const WaveFileLayout& layout, float outputRate);
  // Any thread: the worker has brought in all it can ahead of the last read.
  bool CaughtUp() const;

 private:
  static constexpr std::int32_t kGenShift = 40;
  static constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << kGenShift) - 1;
  static std::uint64_t Pack(std::uint64_t gen, std::int64_t position) {
    return (gen << kGenShift) | (static_cast<std::uint64_t>(position) & kPositionMask);
  }
  static std::uint64_t GenOf(std::uint64_t packed) { return packed >> kGenShift; }
  static std::int64_t PositionOf(std::uint64_t packed) {
    return static_cast<std::int64_t>(packed & kPositionMask);
  }

  bool Poll() override;
  // Until woken once the reads have stopped (a host that stopped) and the ring is full: a Seek,
  // a PostLoad or reads that run low wake the worker.
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) override;
  // Worker or Load: the file, its layout and caches.
  Loaded Open(const std::u16string& name);
  void FillRing();
  // Audio thread: less than half a ring of the file ahead of `position` is in memory.
  bool RunsLow(std::int64_t position) const;
  // Where the ring starts for reads from `position`: past the cache that holds it.
  std::int64_t RingStartFor(std::int64_t position) const;

  IQnAudioMaster* engine_ = nullptr;
  bool attached_ = false;
  // The loaded file: written by Load or the worker before the answer, read after it.
  platform::File file_;
  WaveFileLayout layout_;
  std::unique_ptr<std::uint8_t[]> head_, loop_, ring_;
  std::int64_t headBytes_ = 0, loopBytes_ = 0, ringBytes_ = 0;

  // Name hand-over: the audio thread writes the name, then raises nameGen_; the worker answers
  // through loadedGen_.
  std::array<char16_t, kLongestName> name_{};
  std::size_t nameLength_ = 0;
  std::atomic<std::uint64_t> nameGen_{0};
  std::atomic<std::uint64_t> loadedGen_{0};
  Loaded answer_{};
  std::uint64_t workerNameGen_ = 0;  // worker
  std::uint64_t takenGen_ = 0;       // audio thread

  // Ring: the audio thread asks for reads from a position (gen, position); the worker answers
  // with how far it has brought the data for that ask (gen, end); the audio thread says how far
  // it has read (gen, position).
  std::atomic<std::uint64_t> ask_{0};
  std::atomic<std::uint64_t> brought_{0};
  std::atomic<std::uint64_t> consumed_{0};
  std::uint64_t askGen_ = 0;          // audio thread
  std::uint64_t workerGen_ = 0;       // worker
  std::int64_t workerEnd_ = 0;        // worker
  std::uint64_t polledConsumed_ = 0;  // worker: how far the reads were at the last Poll
  platform::RecentWork recentWork_;   // worker
  std::atomic<std::int64_t> underruns_{0};
};

}  // namespace quillon
