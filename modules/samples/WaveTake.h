#pragma once
// One take of a Wave Recorder (or an "Audio Out" in File mode): its file, the lock-free ring the
// audio thread fills and the take's own worker (TakeWorker.h) that writes the ring to the file and
// flushes it (ug_wave_out.h tells what the user gets). A new file's first flush is its data
// alone, then its name's entry in the folder once the ring is written out again, so the ring
// waits for one sync at a time. At the recorder's close the take is handed over
// (End): its worker writes out the rest, gives it its header and its name and tells the user what
// became of it, while the recorder and its engine go at once (TakeEnds.h).
// Threads: made and ended on the GUI thread; Put on the audio thread; the rest on the worker (or,
// offline, on the audio thread that claims the file).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/queue/lock_free_fifo.h"
#include "platform/files/Files.h"
#include "platform/files/FlushPace.h"
#include "platform/files/Leftovers.h"
#include "platform/gui/MessageBox.h"
#include "platform/threads/PollingWorker.h"
#include "platform/threads/RecentWork.h"
#include "platform/threads/TakeEnds.h"
#include "platform/threads/TakeWorker.h"

namespace quillon {

class WaveTake final : public platform::EndingTake, private platform::PollingWorker::Client {
 public:
  enum Failure { kNoFailure, kWriteFailed, kHeaderFailed };

  // `file` open with its header's room written; `ringBytes` of sound the disk may lag behind.
  WaveTake(platform::File file, std::int32_t channels, std::int32_t bits, float rate,
           std::int32_t ringBytes, std::u16string moduleName);
  ~WaveTake() override;

  // Audio thread: `count` frames into the ring, or into the gap of silence.
  void Put(const void* frames, std::int32_t count, bool offline);
  // Audio thread: the last frame is in.
  void Stop();
  Failure Failed() const { return static_cast<Failure>(failure_.load(std::memory_order_relaxed)); }
  const std::filesystem::path& Path() const { return file_.Path(); }

  // GUI thread, the audio thread done with it: its end runs on its worker, which tells the user
  // what became of it (a failure unless `failureTold`) for `speaker`; kept for `owner` meanwhile.
  static void End(std::unique_ptr<WaveTake> take, bool failureTold,
                  std::shared_ptr<platform::MessageBoxSpeaker> speaker, const void* owner);

  bool Ended() const override;
  const std::filesystem::path& Target() const override { return target_; }
  // The take's own worker, which tests hold up as a slow disk would.
  platform::PollingWorker& Worker() { return worker_; }

 private:
  bool Poll() override;
  // Until woken once blocks have stopped coming (a host that stopped).
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) override;
  bool MakeRoom(std::int32_t bytes, bool offline);
  // One user of the file at a time: the worker, or the audio thread offline.
  bool ClaimFile();
  void ReleaseFile();
  // Ring to file.
  void WriteOut();
  // The file flushed to the disk when it is due; a new name's entry right after.
  void FlushWhenDue();
  // What the last flush put on the disk.
  platform::TakeLength FramesOnDisk() const;
  // The rest written out, the header, the syncs and the name.
  void Finish();
  // What became of it, said for its instance.
  void Tell();
  void Say(const std::u16string& text);

  platform::File file_;
  const std::filesystem::path target_;
  const std::int32_t channels_;
  const std::int32_t bits_;
  const float rate_;
  const std::u16string moduleName_;
  std::unique_ptr<lock_free_fifo> ring_;
  std::int64_t bytesWritten_ = 0;  // sample bytes in the file
  std::int64_t bytesFlushed_ = 0;  // of those, known to be on the disk with the file's name
  platform::FlushPace flushPace_;
  platform::RecentWork recentWork_;
  std::atomic<bool> stopped_{false};  // the audio thread recorded its last frame
  std::atomic<bool> ending_{false};   // handed over: the worker ends it
  std::atomic<bool> ended_{false};
  std::atomic<std::int64_t> lostFrames_{0};
  std::atomic<std::int64_t> gapFrames_{0};
  std::atomic<bool> fileClaimed_{false};
  std::atomic<std::int32_t> failure_{kNoFailure};
  // An earlier take of its name was handed over as it began, and may have been named since its
  // file was opened: what that one left at the name is the earlier take it replaces.
  const bool followsEnding_;
  // Set before End hands it over; read by its worker.
  bool failureTold_ = false;
  std::shared_ptr<platform::MessageBoxSpeaker> speaker_;
  std::u16string report_;
  // Last: its thread is joined before anything it polls goes.
  platform::TakeWorker worker_;
};

}  // namespace quillon
