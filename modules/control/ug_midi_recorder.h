#pragma once
// "MIDI Recorder": records the channel messages reaching "MIDI In" into a Standard MIDI File
// (StandardMidiFile.h) from engine start (Open) to engine stop (Close), one tick per millisecond
// of engine clock. The file is "File Name" reduced to its last component (".mid" added when it
// has no extension) inside the plug-in data folder, replaced at each start when the take is
// finished (the log names the file replaced): a project cannot reach a file outside that folder.
// "Channel" is kept for stored projects and not read.
//
// The audio thread only encodes each message into a lock-free byte ring; the take's own worker
// (TakeWorker.h) writes the ring to the file, where each round's bytes are at once, flushes it to
// the disk about once a second (FlushPace.h), and Close writes what is left, the end of track and
// the headers.
// A disk that fails under a take loses at most what came since the last flush, and the user is
// told how many events are known to be on it. A message that finds the ring full is left out (the
// next delta still counts from the last message written) and the number left out is reported at
// Close. The headers go first with a track length of 0: a take a crash cut short, or one a crash
// stopped after its final headers but before its name, is found at the next start, its whole
// events kept as "<name> (recovered).mid" beside the file (Leftovers.h, MidiTakeRepair.h), and
// the user told; a take a failed write cut short is kept so at once when its repair makes it
// whole (else it stays hidden for a later start, and the log says so), and the file it was to
// replace stays. A take whose hidden file is removed while it records is lost, one whose folder
// went away with it stays there for the next start, and the user is told which.
//
// Threads: construction, Open and Close on the GUI thread with the engine stopped; HandleEvent on
// the audio thread; Poll on the take's worker.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/module/ModuleClass.h"
#include "engine/queue/lock_free_fifo.h"
#include "modules/control/StandardMidiFile.h"
#include "platform/files/Files.h"
#include "platform/files/FlushPace.h"
#include "platform/files/Leftovers.h"
#include "platform/threads/PollingWorker.h"
#include "platform/threads/RecentWork.h"
#include "platform/threads/TakeWorker.h"

namespace quillon {

class ug_midi_recorder : public ug_base, private platform::PollingWorker::Client {
 public:
  // Encoded bytes the audio thread may be ahead of the worker: seconds of dense MIDI.
  static constexpr std::int32_t kRingBytes = 64 * 1024;

  ug_midi_recorder();
  ~ug_midi_recorder() override;

  ug_base* Create() override { return new ug_midi_recorder; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Close() override;
  void HandleEvent(TimedEvent* event) override;
  // The take's own worker, which tests hold up as a slow disk would.
  platform::PollingWorker& Worker() { return worker_; }

 private:
  void StartFile();
  void FinishFile();
  void WriteEvent(std::int64_t time, std::span<const std::uint8_t> message);
  // Worker (and Close): ring to file.
  bool Poll() override;
  // Until woken once no message has come for a while and the take is flushed.
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) override;
  // Header writes, at the position or at `offset`; a failure reports "Error writing file" and
  // the next step goes on.
  void WriteReporting(const void* bytes, std::int32_t count, bool fromAudioSide,
                      std::int64_t offset = -1);
  // What became of the takes earlier runs left cut short (Leftovers.h), one box each.
  void ReportRecovered(const std::vector<platform::LeftoverOutcome>& outcomes);
  // A box of this module on the calling (GUI) thread, for Close, when no queue reader follows.
  void ShowNow(const std::u16string& text);

  std::u16string fileName_ = u"quillon";
  std::int16_t channel_ = -1;
  platform::File file_;
  lock_free_fifo ring_{kRingBytes};
  std::uint32_t previousMs_ = 0;  // audio thread
  std::uint32_t byteCount_ = 0;   // worker, then Close: event bytes in the file
  std::atomic<std::int32_t> dropped_{0};
  bool writeFailed_ = false;         // worker, then Close
  SmfEventTally written_;            // worker, then Close: the events in the file
  SmfEventTally flushed_;            // worker, then Close: of those, known to be on the disk
  platform::FlushPace flushPace_;    // worker
  platform::RecentWork recentWork_;  // worker
  // Last: its thread, joined at Remove, is gone before anything it polls.
  platform::TakeWorker worker_;
};

}  // namespace quillon
