/*
 * Serves the sample bytes of one WAV file from three buffers: a head cache, a loop cache and a
 * ring the worker fills from disk. Three atomics carry the ring's traffic, each packing a 24-bit
 * generation above a 40-bit position: Seek raises the generation in ask_, FillRing answers in
 * brought_, and ReadTo reports in consumed_, which frees ring space. Peek and FillRing ignore a
 * position whose generation is not the one they work for. A file change passes through nameGen_
 * and loadedGen_; between the two the worker rewrites the file, layout and caches, so nothing may
 * be read then.
 */
#include "modules/samples/WaveStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/master/IQnAudioMaster.h"
#include "platform/files/RiffReader.h"

namespace quillon {
namespace {
constexpr std::uint64_t kGenMask = (std::uint64_t{1} << 24) - 1;
// GenOf yields at most 24 bits, so this 25-bit value can never equal a generation from ask_.
constexpr std::uint64_t kNoGen =
    kGenMask + 1;  // matches no ask: the next Poll starts the ring afresh
}  // namespace

WaveStream::WaveStream()
    : head_(std::make_unique<std::uint8_t[]>(kCacheBytes)),
      loop_(std::make_unique<std::uint8_t[]>(kCacheBytes)) {}

std::int64_t WaveStream::RingBytesFor(const WaveFileLayout& layout, float outputRate) {
  const double rates =
      outputRate > 0.0f ? std::max(1.0, static_cast<double>(layout.sampleRate) / outputRate) : 1.0;
  // A 16-bit stereo file at the output's own rate needs 2048 * 32 * 4 = 262144 bytes, so its ring
  // is at most 524288. Even one-byte frames give 2 * 65536, which keeps the clamp's upper bound
  // above kLeastRingBytes.
  const auto readAhead = static_cast<std::int64_t>(
      std::ceil(kLargestHostBlock * kFastestPitchRatio * rates) * layout.FrameBytes());
  return std::clamp<std::int64_t>(layout.dataBytes - kCacheBytes, kLeastRingBytes, 2 * readAhead);
}

// The worker must be done with the stream before the file and buffers that Poll uses are
// destroyed.
WaveStream::~WaveStream() { Detach(); }

WaveStream::Loaded WaveStream::Load(IQnAudioMaster& engine, const std::u16string& name) {
  engine_ = &engine;
  answer_ = Open(name);
  // The ring may still hold the previous file's bytes under an unchanged ask; this makes the next
  // FillRing start over.
  workerGen_ = kNoGen;
  return answer_;
}

void WaveStream::Attach(IQnAudioMaster& engine) {
  engine_ = &engine;
  attached_ = true;
  platform::PollingWorker::Instance().Add(this);
}

void WaveStream::Detach() {
  if (!attached_) return;
  platform::PollingWorker::Instance().Remove(this);
  attached_ = false;
}

WaveStream::Loaded WaveStream::Open(const std::u16string& name) {
  // The old file goes first, so every refusal below leaves the stream with no file and an empty
  // layout.
  file_.Close();
  layout_ = {};
  headBytes_ = loopBytes_ = 0;
  if (name.empty()) return {WaveRefusal::none, layout_};  // no file, and nothing to say
  platform::File file;
  if (!engine_->OpenResolvedFile(file, name, u"wav", platform::FileMode::read))
    return {WaveRefusal::notRiff, {}};
  platform::RiffReader reader;
  std::uint32_t form = 0;
  if (reader.OpenFile(file.Path(), form)) return {WaveRefusal::notRiff, {}};
  WaveFileLayout layout;
  const WaveRefusal refusal = ReadWaveFileLayout(reader, form, layout);
  if (refusal != WaveRefusal::none) return {refusal, {}};
  layout_ = layout;
  // The file is kept only once its layout is accepted, and readInto below needs both in place.
  file_ = std::move(file);
  // Not on the audio thread: the ring is made to the file's measure here.
  if (const std::int64_t bytes = RingBytesFor(layout_, engine_->SampleRate());
      bytes != ringBytes_) {
    ring_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(bytes));
    ringBytes_ = bytes;
  }
  auto readInto = [&](std::uint8_t* to, std::int64_t from, std::int64_t count) -> std::int64_t {
    return file_.ReadAt(layout_.dataPosition + from, to, count);
  };
  headBytes_ = readInto(head_.get(), 0, std::min(kCacheBytes, layout_.dataBytes));
  // Only a loop that can loop needs its start at hand; one inside the head has it already.
  if (layout_.loopEnd < layout_.dataBytes && layout_.loopStart >= headBytes_)
    loopBytes_ = readInto(loop_.get(), layout_.loopStart,
                          std::min(kCacheBytes, layout_.loopEnd - layout_.loopStart));
  return {WaveRefusal::none, layout_};
}

bool WaveStream::PostLoad(const std::u16string& name) {
  const std::uint64_t gen = nameGen_.load(std::memory_order_relaxed);
  // Unequal generations mean the worker may still be reading name_, which must not be overwritten.
  if (loadedGen_.load(std::memory_order_acquire) != gen || name.size() > kLongestName) return false;
  std::copy(name.begin(), name.end(), name_.begin());
  nameLength_ = name.size();
  // The release store publishes name_ and nameLength_, so it has to follow both writes.
  nameGen_.store(gen + 1, std::memory_order_release);
  platform::PollingWorker::Instance().WakeIfAsleep();
  return true;
}

std::optional<WaveStream::Loaded> WaveStream::TakeLoaded() {
  const std::uint64_t gen = nameGen_.load(std::memory_order_relaxed);
  // Equal to takenGen_ means nothing was asked since the last answer, so each answer is handed out
  // once.
  if (gen == takenGen_ || loadedGen_.load(std::memory_order_acquire) != gen) return std::nullopt;
  takenGen_ = gen;
  return answer_;
}

bool WaveStream::Poll() {
  const std::uint64_t gen = nameGen_.load(std::memory_order_acquire);
  if (gen != workerNameGen_) {
    workerNameGen_ = gen;
    answer_ = Open(std::u16string(name_.data(), nameLength_));
    workerGen_ = kNoGen;
    // Publishes everything Open wrote, answer_ included; from here on the audio thread may read
    // it.
    loadedGen_.store(gen, std::memory_order_release);
    recentWork_.Found();
  }
  if (const std::uint64_t consumed = consumed_.load(std::memory_order_acquire);
      consumed != polledConsumed_) {
    polledConsumed_ = consumed;
    recentWork_.Found();
  }
  if (file_.IsOpen()) FillRing();
  return true;
}

std::chrono::milliseconds WaveStream::NextPoll(std::chrono::milliseconds interval) {
  // A name posted after Poll looked is still waiting, so the worker must not go into a long sleep
  // now.
  if (nameGen_.load(std::memory_order_acquire) != workerNameGen_) return interval;
  return recentWork_.NextPoll(interval);
}

std::int64_t WaveStream::RingStartFor(std::int64_t position) const {
  if (position < headBytes_) return headBytes_;
  if (loopBytes_ > 0 && position >= layout_.loopStart && position < layout_.loopStart + loopBytes_)
    return layout_.loopStart + loopBytes_;
  return position;
}

void WaveStream::FillRing() {
  const std::uint64_t ask = ask_.load(std::memory_order_acquire);
  const std::uint64_t gen = GenOf(ask);
  if (gen != workerGen_) {
    workerGen_ = gen;
    workerEnd_ = RingStartFor(PositionOf(ask));
    // Announces the new generation with nothing in the ring yet: the end equals the start, and
    // positions below it come from a cache.
    brought_.store(Pack(gen, workerEnd_), std::memory_order_release);
  }
  const std::uint64_t consumed = consumed_.load(std::memory_order_acquire);
  // Seek stores ask_ before consumed_, so the worker can meet a new ask beside an old consumed_;
  // the reads then still stand at the asked position.
  const std::int64_t from = GenOf(consumed) == gen ? PositionOf(consumed) : PositionOf(ask);
  // Reads that went ahead (missed, or read from the file offline) are never read again: the ring
  // goes on from where they are.
  workerEnd_ = std::max(workerEnd_, RingStartFor(from));
  // Never past what the audio thread has read by a whole ring: those bytes are still to be read.
  const std::int64_t limit = std::min(layout_.dataBytes, from + ringBytes_);
  // A new Seek ends the filling after the current piece, since the rest would serve an outdated
  // ask.
  while (workerEnd_ < limit && GenOf(ask_.load(std::memory_order_acquire)) == gen) {
    const std::int64_t slot = workerEnd_ % ringBytes_;
    // Each read stops at the ring's edge. With a ring of 131072, an end of 120000 and a limit of
    // 200000, the first piece is 11072 bytes at slot 120000 and the next 68928 at slot 0.
    const std::int64_t want = std::min(limit - workerEnd_, ringBytes_ - slot);
    const std::int64_t got =
        file_.ReadAt(layout_.dataPosition + workerEnd_, ring_.get() + slot, want);
    // The end stays where it was, so a later Poll tries the same bytes again.
    if (got <= 0) return;
    workerEnd_ += got;
    // Published only after the bytes are in the ring, because Peek hands out everything below this
    // end.
    brought_.store(Pack(gen, workerEnd_), std::memory_order_release);
  }
}

void WaveStream::Seek(std::int64_t position) {
  // Bytes brought for the earlier ask stop matching at once, even if the worker is still writing
  // them.
  askGen_ = (askGen_ + 1) & kGenMask;
  ask_.store(Pack(askGen_, position), std::memory_order_release);
  consumed_.store(Pack(askGen_, position), std::memory_order_release);
  platform::PollingWorker::Instance().Wake();
}

std::int64_t WaveStream::Peek(std::int64_t position, std::int64_t count,
                              const std::uint8_t*& bytes) const {
  if (position < headBytes_) {
    bytes = head_.get() + position;
    return std::min(count, headBytes_ - position);
  }
  const std::int64_t loopOffset = position - layout_.loopStart;
  if (loopOffset >= 0 && loopOffset < loopBytes_) {
    bytes = loop_.get() + loopOffset;
    return std::min(count, loopBytes_ - loopOffset);
  }
  const std::uint64_t brought = brought_.load(std::memory_order_acquire);
  // Only the upper end is checked. Bytes behind consumed_ may already be overwritten, which is why
  // reads must run forward from the last Seek.
  if (GenOf(brought) != askGen_ || position >= PositionOf(brought)) return 0;
  const std::int64_t slot = position % ringBytes_;
  bytes = ring_.get() + slot;
  return std::min({count, PositionOf(brought) - position, ringBytes_ - slot});
}

void WaveStream::ReadTo(std::int64_t position, bool missed) {
  if (missed) underruns_.fetch_add(1, std::memory_order_relaxed);
  // This lets the worker overwrite everything before `position`, so pointers from Peek must be
  // done with by now.
  consumed_.store(Pack(askGen_, position), std::memory_order_release);
  if (RunsLow(position)) platform::PollingWorker::Instance().Wake();
}

bool WaveStream::RunsLow(std::int64_t position) const {
  // Memory holds the bytes from `position` on up to the end of the cache that holds it, or of
  // the ring when the worker has answered the last Seek.
  std::int64_t held = RingStartFor(position);
  if (const std::uint64_t brought = brought_.load(std::memory_order_acquire);
      GenOf(brought) == askGen_)
    held = std::max(held, PositionOf(brought));
  // With a ring of 131072, 60000 bytes ahead is below the half of 65536 and counts as low, unless
  // memory already reaches the end of the data.
  return held < layout_.dataBytes && held - position < ringBytes_ / 2;
}

void WaveStream::ReadDirect(std::int64_t position, std::int64_t count, std::uint8_t* bytes) {
  const std::int64_t held = std::clamp<std::int64_t>(layout_.dataBytes - position, 0, count);
  const std::int64_t got =
      held > 0
          ? std::max<std::int64_t>(file_.ReadAt(layout_.dataPosition + position, bytes, held), 0)
          : 0;
  std::memset(bytes + got, 0, static_cast<std::size_t>(count - got));
  // Zeros past the data's end are no underrun: with 1000 data bytes, 256 from 900 on give 100 read
  // and 156 zeros, not missed. A short read within the data is.
  ReadTo(position + count, got < held);
}

void WaveStream::Read(std::int64_t position, std::int64_t count, std::uint8_t* bytes) {
  const std::int64_t end = position + count;
  while (position < end) {
    const std::uint8_t* from = nullptr;
    const std::int64_t n = Peek(position, end - position, from);
    if (n == 0) {
      std::memset(bytes, 0, static_cast<std::size_t>(end - position));
      // The position moves on over the gap, so playback keeps its time and the worker resumes at
      // `end` instead of fetching bytes that came too late.
      ReadTo(end, true);
      return;
    }
    std::memcpy(bytes, from, static_cast<std::size_t>(n));
    position += n;
    bytes += n;
  }
  ReadTo(end, false);
}

bool WaveStream::CaughtUp() const {
  if (loadedGen_.load(std::memory_order_acquire) != nameGen_.load(std::memory_order_acquire))
    return false;
  // Looked at only after the generations agree, as the worker replaces file_ while a load is
  // pending.
  if (!file_.IsOpen()) return true;
  const std::uint64_t ask = ask_.load(std::memory_order_acquire);
  const std::uint64_t brought = brought_.load(std::memory_order_acquire);
  const std::uint64_t consumed = consumed_.load(std::memory_order_acquire);
  if (GenOf(brought) != GenOf(ask)) return false;
  const std::int64_t from = GenOf(consumed) == GenOf(ask) ? PositionOf(consumed) : PositionOf(ask);
  // The same limit FillRing fills to: a whole ring past the reads, or the end of the data.
  return PositionOf(brought) >= std::min(layout_.dataBytes, from + ringBytes_);
}

}  // namespace quillon
