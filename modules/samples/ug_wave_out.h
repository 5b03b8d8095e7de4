#pragma once
// "Audio Out" and "Wave Recorder": record "Left (Mono)" (and "Right" when it has a real
// connection) to a WAV file as 16-bit PCM (clamped to +-0.999 of full scale, rounded half to
// even) or 32-bit float (as it is, but an infinity as full scale), a value that is not a number
// as 0, from engine start for "Sample Time" seconds (exactly that many frames;
// 0 or less: until the engine stops); the 44-byte header (WaveFileHeader.h) counts the frames the
// file holds. "Audio Out" in "Speaker" or "No Audio" mode records nothing; "Wave Recorder" always
// records. Name, mode and format are read at start; a later change asks for a restart.
//
// The file is "File Name" reduced to its last component, with ".wav" added unless it ends so,
// inside the plug-in data folder, created at each engine start and replacing the file there when
// finished (the log names the file replaced): a project cannot reach or overwrite a file of
// another kind or outside that folder. The header goes first with the format and no frames: a
// take a crash cut short, or one a crash stopped after its final header but before its name, is
// found at the next start and kept, its whole frames counted, as "<name> (recovered).wav" beside
// the file (WaveTakeRepair.h), the user told; a take a failed write cut short is kept so at once
// when its repair makes it whole (else it stays hidden for a later start, and the log says so),
// and the file it was to replace stays. A take whose hidden file is removed while it records is
// lost, one whose folder went away with it stays there for the next start, and the user is told
// which. A name the folder cannot hold is refused, saying so.
//
// In real time the audio thread only converts samples into a lock-free ring; the take's own
// worker (TakeWorker.h), woken when the ring fills past half, writes the ring to the file, flushes
// it to the disk and, once the length is reached, writes the header. The ring holds
// kSlowDiskSeconds of the take's sound, so a flush that waits seconds for a slow disk loses no
// frame. Frames that find the ring full all the same are recorded as silence in their place
// (nothing after them moves) and counted, and the take's end reports how many, naming the file. While the
// host renders offline (as it says, or as its blocks come far ahead of real time), a block that
// finds the ring full writes it to the file itself (or waits, at most 10 s, for the take's worker
// that is writing or flushing it), so nothing is lost. What the worker wrote is in the file at
// once: a crash loses at most its last round, a disk that fails at most what came since its last
// flush, and the user is told how much is known to be on it. A failed create, write or flush is
// reported and stops the engine.
//
// Threads: construction, Open and Close on the GUI thread with the engine stopped; processing on
// the audio thread. A take ends on its own worker (WaveTake.h): Close never waits for the disk.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/module/ModuleClass.h"
#include "modules/samples/WaveTake.h"

namespace quillon {

// One 16-bit sample as recorded: clamp(x, -0.999, 0.999) x 32768, ties to even; not a number: 0.
std::int16_t WaveSample16(float x);
// One 32-bit float sample as recorded: the value itself; not a number: 0; an infinity: full scale
// (1 or -1) of its sign.
float WaveSampleFloat(float x);

inline constexpr char16_t kNoPlayerText[] =
    u"\"Play Wavefile\" is not available in this plug-in: the file is written but not played.";

class ug_wave_out : public ug_base {
 public:
  // The sound the audio thread may be ahead of the disk: a flush may wait this long for it.
  static constexpr double kSlowDiskSeconds = 10.0;
  // The ring's bounds, whatever the take's rate and format.
  static constexpr std::int32_t kLeastRingBytes = 512 * 1024;
  static constexpr std::int32_t kMostRingBytes = 64 * 1024 * 1024;

  ug_wave_out();
  ~ug_wave_out() override;
  ug_base* Create() override { return new ug_wave_out; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void Close() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // The wall clock, in seconds, that "Report Stats" measures the rendering with; null for the
  // steady clock. For tests; not while an engine runs.
  using StatsClock = double (*)();
  static void SetStatsClock(StatsClock clock);
  // The take that records, null when none does. For tests.
  WaveTake* Take() { return take_.get(); }

  // Process functions.
  template <typename Sample, int Channels>
  void Record(std::int32_t offset, std::int32_t count);

 protected:
  void ListPins(PinList& pins, bool recorder);
  std::int16_t mode_ = 1;  // 0 File, 1 Speaker, 2 No Audio

 private:
  // Pin 3 is the mode of "Audio Out" and the format of "Wave Recorder".
  enum Pin { kLeft = 0, kRight = 1, kFileName = 2, kModeOrFormat = 3 };
  void StartFile();
  void StopRecording();
  void ReportFailure();
  // The take, if any, handed to its worker to end.
  void EndTake();
  // A box on the calling (GUI) thread, for Close, when no queue reader follows.
  void ShowNow(const std::u16string& text);

  float* left_ = nullptr;
  float* right_ = nullptr;
  std::u16string fileName_ = u"Wavefile";
  double seconds_ = 4.0;
  bool play_ = false;
  bool stats_ = false;
  std::int16_t format_ = 0;  // 0 "16 bit", 1 "32 bit float"

  std::int32_t channels_ = 1;
  std::int32_t bits_ = 16;
  float rate_ = 0.0f;  // the engine's, for the header
  std::int32_t ringBytes_ = 0;
  bool failureReported_ = false;  // audio thread
  double started_ = 0.0;          // the stats clock's seconds at Open
  const void* owner_ = nullptr;   // the instance whose close waits for the take's end
  std::unique_ptr<WaveTake> take_;
};

class ug_wave_recorder : public ug_wave_out {
 public:
  ug_wave_recorder() { mode_ = 0; }
  ug_base* Create() override { return new ug_wave_recorder; }
  void ListInterface(PinList& pins) override;
};

}  // namespace quillon
