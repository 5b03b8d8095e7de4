#include "modules/samples/WaveTake.h"

#include <algorithm>
#include <array>
#include <thread>
#include <utility>

#include "modules/samples/WaveFileHeader.h"
#include "modules/samples/WaveTakeRepair.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {

constexpr std::int32_t kChunkFrames = 256;
// Offline, how long a block may wait for the disk before frames are given up as silence.
constexpr std::chrono::seconds kLongestOfflineWait{10};
constexpr std::array<std::uint8_t, kChunkFrames * 8> kSilence{};

}  // namespace

WaveTake::WaveTake(platform::File file, std::int32_t channels, std::int32_t bits, float rate,
                   std::int32_t ringBytes, std::u16string moduleName)
    : file_(std::move(file)),
      target_(file_.Path()),
      channels_(channels),
      bits_(bits),
      rate_(rate),
      moduleName_(std::move(moduleName)),
      ring_(std::make_unique<lock_free_fifo>(ringBytes)),
      followsEnding_(platform::take_ends::Kept(target_)) {
  worker_.Add(this);
}

// Only a take never handed over ends here, on the thread that drops it.
WaveTake::~WaveTake() {
  worker_.Remove(this);
  if (ended_.load()) return;
  if (file_.IsOpen()) Finish();
  Tell();
}

void WaveTake::End(std::unique_ptr<WaveTake> take, bool failureTold,
                   std::shared_ptr<platform::MessageBoxSpeaker> speaker, const void* owner) {
  take->failureTold_ = failureTold;
  take->speaker_ = std::move(speaker);
  take->ending_.store(true, std::memory_order_release);
  // Its worker runs until it has ended it: woken before the take is kept (and may go) elsewhere.
  take->worker_.Wake();
  platform::take_ends::Adopt(std::move(take), owner);
}

bool WaveTake::Ended() const {
  return ended_.load(std::memory_order_acquire) && !worker_.IsRunning();
}

void WaveTake::Put(const void* frames, std::int32_t count, bool offline) {
  const std::int32_t frameBytes = channels_ * bits_ / 8;
  // Frames that found no room earlier go in first as silence: what follows keeps its time.
  std::int64_t gap = gapFrames_.load(std::memory_order_relaxed);
  while (gap > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(gap, kChunkFrames));
    if (!MakeRoom(n * frameBytes, offline)) break;
    ring_->Write(n * frameBytes, kSilence.data());
    ring_->Publish();
    gap -= n;
  }
  if (gap == 0 && MakeRoom(count * frameBytes, offline)) {
    ring_->Write(count * frameBytes, frames);
    ring_->Publish();
  } else {
    gap += count;
    lostFrames_.fetch_add(count, std::memory_order_relaxed);
  }
  gapFrames_.store(gap, std::memory_order_relaxed);
  // A worker that polls writes the ring out at its pace; one asleep since blocks stopped is
  // woken by the first that comes again.
  if (ring_->FreeSpace() < ring_->Size() / 2)
    worker_.Wake();
  else
    worker_.WakeIfAsleep();
}

bool WaveTake::MakeRoom(std::int32_t bytes, bool offline) {
  if (ring_->FreeSpace() >= bytes) return true;
  if (!offline) return false;
  // Offline the disk work is done here, or the take's worker is doing it (or its flush) right now.
  const auto deadline = std::chrono::steady_clock::now() + kLongestOfflineWait;
  while (ring_->FreeSpace() < bytes) {
    if (ClaimFile()) {
      WriteOut();
      ReleaseFile();
    } else if (std::chrono::steady_clock::now() > deadline) {
      return false;
    } else {
      std::this_thread::yield();
    }
  }
  return true;
}

bool WaveTake::ClaimFile() {
  bool free = false;
  return fileClaimed_.compare_exchange_strong(free, true, std::memory_order_acquire);
}

void WaveTake::ReleaseFile() { fileClaimed_.store(false, std::memory_order_release); }

void WaveTake::Stop() {
  stopped_.store(true, std::memory_order_release);
  worker_.WakeIfAsleep();
}

bool WaveTake::Poll() {
  if (!ring_->IsEmpty()) recentWork_.Found();
  if (!ClaimFile()) return true;  // the audio thread writes itself (offline)
  WriteOut();
  FlushWhenDue();
  ReleaseFile();
  const bool ending = ending_.load(std::memory_order_acquire);
  if (!ending && !stopped_.load(std::memory_order_acquire)) return true;
  if (file_.IsOpen()) {
    // An earlier take of the same name gets it first: this one then replaces it.
    if (!platform::take_ends::FirstForItsName(this)) return true;
    if (followsEnding_) file_.TakeNameAsFound();
    Finish();
  }
  if (!ending) return true;
  Tell();
  ended_.store(true, std::memory_order_release);
  return false;
}

std::chrono::milliseconds WaveTake::NextPoll(std::chrono::milliseconds interval) {
  if (!ring_->IsEmpty() || ending_.load(std::memory_order_acquire) ||
      (stopped_.load(std::memory_order_acquire) && file_.IsOpen()))
    return interval;
  return flushPace_.NextPoll(recentWork_.NextPoll(interval));
}

void WaveTake::FlushWhenDue() {
  if (!file_.IsOpen() || Failed() != kNoFailure) return;
  const std::int64_t frameBytes = channels_ * bits_ / 8;
  if (!flushPace_.Due(bytesWritten_, static_cast<std::int64_t>(rate_) * frameBytes)) return;
  flushPace_.Flushed(bytesWritten_);
  const std::int64_t flushed = bytesWritten_;
  if (!file_.SyncData()) {
    failure_.store(kWriteFailed, std::memory_order_relaxed);
    return;
  }
  if (!file_.NameSynced()) {
    // A new name's entry right after, with the ring written out between the two syncs: the ring
    // waits for one sync at a time, and no later round (which a busy machine may hold back) stands
    // between the data's flush and its being known on the disk.
    WriteOut();
    if (!file_.SyncName()) {
      failure_.store(kWriteFailed, std::memory_order_relaxed);
      return;
    }
  }
  bytesFlushed_ = flushed;
}

platform::TakeLength WaveTake::FramesOnDisk() const {
  const std::int64_t frames = bytesFlushed_ / (channels_ * bits_ / 8);
  return {frames, u"frames", static_cast<double>(frames) / rate_};
}

void WaveTake::WriteOut() {
  const std::int64_t frameBytes = channels_ * bits_ / 8;
  const std::int64_t room = kLargestWaveData / frameBytes * frameBytes;
  const std::uint8_t* data = nullptr;
  while (const std::int32_t n = ring_->PeekContiguous(data)) {
    // Past what the header's 32-bit sizes can count, frames are left out.
    const std::int64_t kept = std::min<std::int64_t>(n, room - bytesWritten_);
    if (kept < n) lostFrames_.fetch_add((n - kept) / frameBytes, std::memory_order_relaxed);
    if (Failed() == kNoFailure && kept > 0) {
      if (file_.Write(data, kept))
        bytesWritten_ += kept;
      else
        failure_.store(kWriteFailed, std::memory_order_relaxed);
    }
    ring_->Skip(n);
  }
}

void WaveTake::Finish() {
  WriteOut();
  if (!file_.Failed()) {
    // Frames still missing at the end are silence too: the file keeps the length it was given.
    const std::int64_t frameBytes = channels_ * bits_ / 8;
    for (std::int64_t gap = gapFrames_.exchange(0) * frameBytes; gap > 0;) {
      const std::int64_t n = std::min<std::int64_t>(gap, kSilence.size() / frameBytes * frameBytes);
      if (bytesWritten_ + n > kLargestWaveData || !file_.Write(kSilence.data(), n)) break;
      bytesWritten_ += n;
      gap -= n;
    }
  }
  const auto writeHeader = [&](platform::File& file) {
    const auto header =
        WaveFileHeader(channels_, bits_, rate_, bytesWritten_ / (channels_ * bits_ / 8));
    if (!file.WriteAt(0, header.data(), kWaveHeaderBytes)) {
      std::int32_t none = kNoFailure;
      failure_.compare_exchange_strong(none, kHeaderFailed);
    }
  };
  // Cut short, the header counts what reached the disk, as after a crash.
  platform::TakeEnd end =
      platform::FinishTake(file_, writeHeader, RepairWaveTake, [&] { return FramesOnDisk(); });
  if (end.failed) {
    std::int32_t none = kNoFailure;
    failure_.compare_exchange_strong(none, kWriteFailed);
  }
  report_ = std::move(end.text);
}

void WaveTake::Tell() {
  const platform::SpeakingFor speaking(speaker_);
  if (Failed() != kNoFailure && !failureTold_)
    Say(Failed() == kHeaderFailed ? u"Error writing file header" : u"Error writing file");
  if (!report_.empty()) {
    // A take kept aside is news; one that replaced a file is what the user asked for, on record.
    if (file_.Replaced())
      platform::LogMessageBoxText(moduleName_ + u" : " + report_);
    else
      Say(report_);
  }
  if (const std::int64_t lost = lostFrames_.exchange(0)) {
    Say(u"The file " + platform::Utf8ToUtf16(file_.Path().string()) + u" holds " +
        platform::Utf8ToUtf16(std::to_string(lost)) +
        u" frames of silence where the sound came faster than the disk took it.");
  }
}

void WaveTake::Say(const std::u16string& text) {
  platform::MessageBox(moduleName_ + u" : " + text, platform::MB_OK);
}

}  // namespace quillon
