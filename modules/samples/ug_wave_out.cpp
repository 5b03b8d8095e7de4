#include "modules/samples/ug_wave_out.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/PlugConnection.h"
#include "modules/samples/WaveFileHeader.h"
#include "modules/samples/WaveTakeRepair.h"
#include "platform/files/GoneFolders.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {
namespace wave_out {
constexpr std::int64_t kLatestPinValueTime = 5;
constexpr const char16_t* kFileNameNotes =
    u"Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";
constexpr const char16_t* kLengthNotes = u"Sets length of WAV file, in seconds";
constexpr std::int32_t kChunkFrames = 256;
// Offline, how long a block may wait for the disk before frames are given up as silence.
constexpr std::chrono::seconds kLongestOfflineWait{10};

bool EndsWithWav(const std::u16string& name) {
  if (name.size() < 4) return false;
  std::u16string end = name.substr(name.size() - 4);
  for (char16_t& c : end)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return end == u".wav";
}

std::u16string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return platform::Utf8ToUtf16(text);
}

ug_wave_out::StatsClock gStatsClock = nullptr;

double StatsSeconds() {
  if (gStatsClock) return gStatsClock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename Sample>
Sample Converted(float x) {
  if constexpr (std::is_same_v<Sample, float>) {
    return WaveSampleFloat(x);
  } else {
    return WaveSample16(x);
  }
}
}  // namespace wave_out
}  // namespace

QUILLON_REGISTER_MODULE(ug_wave_out, u"Audio Out", 401, 323,
                        ModuleFlag::onStructure | ModuleFlag::carried8);
QUILLON_REGISTER_MODULE(ug_wave_recorder, u"Wave Recorder", 523, 323, ModuleFlag::onStructure);

void ug_wave_out::SetStatsClock(StatsClock clock) { wave_out::gStatsClock = clock; }

std::int16_t WaveSample16(float x) {
  // Not a number: silence, as no clamp can make it a sample. The default rounding mode rounds
  // ties to even.
  if (std::isnan(x)) return 0;
  return static_cast<std::int16_t>(std::nearbyint(std::clamp(x, -0.999f, 0.999f) * 32768.0f));
}

float WaveSampleFloat(float x) {
  if (std::isnan(x)) return 0.0f;
  return std::isinf(x) ? std::copysign(1.0f, x) : x;
}

ug_wave_out::ug_wave_out() { AddFlags(DspFlag::polyStop); }

ug_wave_out::~ug_wave_out() {
  // An engine dropped without Close still leaves a finished file.
  worker_.Remove(this);
  FinishFile();
}

void ug_wave_out::ListPins(PinList& pins, bool recorder) {
  pins.AudioIn(u"Left (Mono)", &left_).Linear();
  pins.AudioIn(u"Right", &right_).Linear();
  pins.TextIn(u"File Name", &fileName_)
      .Default(u"Wavefile")
      .List(u"wav")
      .Filename()
      .Notes(wave_out::kFileNameNotes);
  auto format = [&] {
    pins.EnumIn(u"Format", &format_)
        .Default(u"0")
        .List(u"16 bit, 32 bit float")
        .Flags(PinFlag::minimised)
        .Notes(u"Sets the file format");
  };
  if (recorder) {
    format();
    pins.DoubleIn(u"Time Limit", &seconds_)
        .Default(u"4")
        .Flags(PinFlag::minimised)
        .Notes(wave_out::kLengthNotes);
  } else {
    pins.EnumIn(u"Mode", &mode_)
        .Default(u"1")
        .List(u"File,Speaker,No Audio")
        .Notes(
            u"'File' mode directs output to a WAV file, L'Speaker' to the default DirectSound "
            u"device");
    pins.DoubleIn(u"Sample Time", &seconds_)
        .Default(u"4")
        .Flags(PinFlag::minimised)
        .Notes(wave_out::kLengthNotes);
  }
  pins.BoolIn(u"Play Wavefile", &play_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"Plays sound once it is written to file");
  pins.BoolIn(u"Report Stats", &stats_)
      .Default(u"0")
      .Flags(PinFlag::minimised)
      .Notes(u"After writing to File, shows efficiency statistics");
  if (!recorder) format();
}

void ug_wave_out::ListInterface(PinList& pins) { ListPins(pins, false); }

void ug_wave_recorder::ListInterface(PinList& pins) { ListPins(pins, true); }

std::int32_t ug_wave_out::Open() {
  ug_base::Open();
  // Opened again without a Close: the earlier take is finished first.
  worker_.Remove(this);
  FinishFile();
  ReportTake();
  // The engine sends pin values only once it runs; their sources hold them already.
  for (const auto& plug : Plugs())
    if (plug->IsInput() && plug->datatype != kDtAudio && !plug->connections.empty())
      plug->CopyValueFrom(*plug->connections.front()->from);
  // The system's wave player is not here: the take is written, never played.
  if (play_) MessageBoxToGui(kNoPlayerText, platform::MB_OK | platform::MB_ICONWARNING);
  bytesWritten_ = 0;
  bytesFlushed_ = 0;
  flushPace_.Reset();
  finished_.store(false);
  lostFrames_.store(0);
  gapFrames_.store(0);
  failure_.store(kNoFailure);
  failureReported_ = false;
  channels_ = Plug(kRight)->HasRealConnection() ? 2 : 1;
  bits_ = format_ == 1 ? 32 : 16;
  rate_ = SampleRate();
  SetProcessFunction(&ug_base::EmptyProcess);
  if (mode_ == 0) {
    if (bits_ == 32)
      channels_ == 2 ? SetProcessFunction(&ug_wave_out::Record<float, 2>)
                     : SetProcessFunction(&ug_wave_out::Record<float, 1>);
    else
      channels_ == 2 ? SetProcessFunction(&ug_wave_out::Record<std::int16_t, 2>)
                     : SetProcessFunction(&ug_wave_out::Record<std::int16_t, 1>);
  }
  if (mode_ == 1) channels_ = 2;
  // The seconds a slow flush may take, of this take's frames (the least where none are recorded).
  const double ringBytes =
      mode_ == 0 ? static_cast<double>(rate_) * channels_ * bits_ / 8 * kSlowDiskSeconds : 0.0;
  ring_ = std::make_unique<lock_free_fifo>(static_cast<std::int32_t>(std::clamp(
      ringBytes, static_cast<double>(kLeastRingBytes), static_cast<double>(kMostRingBytes))));
  if (mode_ != 1) {
    started_ = wave_out::StatsSeconds();
    const auto length = static_cast<std::int64_t>(std::trunc(SampleRate() * seconds_));
    // At `length` the frames 0 to length - 1 are in: exactly the length asked for.
    if (length > 0) AddTimedCall<&ug_wave_out::StopRecording>(Clock() + length);
  }
  StartFile();
  return 0;
}

void ug_wave_out::StartFile() {
  std::u16string name = platform::LastPathComponent(fileName_);
  if (name.empty()) {
    SetProcessFunction(&ug_base::EmptyProcess);
    return;
  }
  if (!wave_out::EndsWithWav(name)) name += u".wav";
  // The data folder exists once the plug-in has written anything; a first take may make it, but
  // not again where it went away from under a take.
  platform::MakeFolderUnlessGone(
      platform::NativePath(AudioMaster()->Shell()->GetPluginDataFolder()));
  // The format now, the length at the end: a take a crash cuts short still tells its format.
  const auto room = WaveFileHeader(channels_, bits_, rate_, 0);
  const bool opened =
      AudioMaster()->OpenResolvedFile(file_, name, u"wav", platform::FileMode::createWrite);
  const int openError = errno;
  if (!opened || !file_.Write(room.data(), kWaveHeaderBytes)) {
    MessageBoxToGui(opened ? std::u16string(u"Error writing file")
                           : platform::TakeOpenErrorText(file_.Path(), openError),
                    platform::MB_OK);
    file_.Close();
    AudioMaster()->RequestStop();
    SetProcessFunction(&ug_base::EmptyProcess);
    return;
  }
  for (const platform::LeftoverOutcome& outcome :
       platform::RecoverLeftovers(file_.Path(), RepairWaveTake))
    ShowNow(platform::LeftoverText(outcome));
  worker_.Add(this);
}

void ug_wave_out::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t) {
  if (Clock() <= wave_out::kLatestPinValueTime) return;  // the project's own values, taken at Open
  if (plug->id == kFileName || plug->id == kModeOrFormat)
    MessageBoxToGui(u"For change to take effect, Restart sound", platform::MB_OK);
}

template <typename Sample, int Channels>
void ug_wave_out::Record(std::int32_t offset, std::int32_t count) {
  if (failure_.load(std::memory_order_relaxed) != kNoFailure) {
    ReportFailure();
    SetProcessFunction(&ug_base::EmptyProcess);
    return;
  }
  const bool offline = AudioMaster()->Shell()->RendersOffline();
  std::array<Sample, wave_out::kChunkFrames * Channels> frames;
  while (count > 0) {
    const std::int32_t n = std::min(count, wave_out::kChunkFrames);
    for (std::int32_t i = 0; i < n; ++i) {
      frames[i * Channels] = wave_out::Converted<Sample>(left_[offset + i]);
      if constexpr (Channels == 2)
        frames[i * 2 + 1] = wave_out::Converted<Sample>(right_[offset + i]);
    }
    Put(frames.data(), n, offline);
    offset += n;
    count -= n;
  }
}

void ug_wave_out::Put(const void* frames, std::int32_t count, bool offline) {
  static constexpr std::array<std::uint8_t, wave_out::kChunkFrames * 8> kSilence{};
  const std::int32_t frameBytes = channels_ * bits_ / 8;
  // Frames that found no room earlier go in first as silence: what follows keeps its time.
  std::int64_t gap = gapFrames_.load(std::memory_order_relaxed);
  while (gap > 0) {
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(gap, wave_out::kChunkFrames));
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

bool ug_wave_out::MakeRoom(std::int32_t bytes, bool offline) {
  if (ring_->FreeSpace() >= bytes) return true;
  if (!offline) return false;
  // Offline the disk work is done here, or the take's worker is doing it (or its flush) right now.
  const auto deadline = std::chrono::steady_clock::now() + wave_out::kLongestOfflineWait;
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

bool ug_wave_out::ClaimFile() {
  bool free = false;
  return fileClaimed_.compare_exchange_strong(free, true, std::memory_order_acquire);
}

void ug_wave_out::ReleaseFile() { fileClaimed_.store(false, std::memory_order_release); }

void ug_wave_out::StopRecording() {
  SetProcessFunction(&ug_base::EmptyProcess);
  finished_.store(true, std::memory_order_release);
  worker_.WakeIfAsleep();
}

void ug_wave_out::ReportFailure() {
  if (failureReported_) return;
  failureReported_ = true;
  MessageBoxToGui(
      failure_.load() == kHeaderFailed ? u"Error writing file header" : u"Error writing file",
      platform::MB_OK);
  AudioMaster()->RequestStop();
}

bool ug_wave_out::Poll() {
  const bool finished = finished_.load(std::memory_order_acquire);
  if (!ring_->IsEmpty()) recentWork_.Found();
  if (!ClaimFile()) return true;  // the audio thread writes itself (offline)
  WriteOut();
  FlushWhenDue();
  ReleaseFile();
  if (!finished) return true;
  FinishFile();
  return false;
}

std::chrono::milliseconds ug_wave_out::NextPoll(std::chrono::milliseconds interval) {
  if (!ring_->IsEmpty() || finished_.load(std::memory_order_acquire)) return interval;
  return flushPace_.NextPoll(recentWork_.NextPoll(interval));
}

void ug_wave_out::FlushWhenDue() {
  const std::int64_t frameBytes = channels_ * bits_ / 8;
  if (failure_.load(std::memory_order_relaxed) != kNoFailure ||
      !flushPace_.Due(bytesWritten_, static_cast<std::int64_t>(rate_) * frameBytes))
    return;
  flushPace_.Flushed(bytesWritten_);
  if (file_.Sync())
    bytesFlushed_ = bytesWritten_;
  else
    failure_.store(kWriteFailed, std::memory_order_relaxed);
}

platform::TakeLength ug_wave_out::FramesOnDisk() const {
  const std::int64_t frames = bytesFlushed_ / (channels_ * bits_ / 8);
  return {frames, u"frames", static_cast<double>(frames) / rate_};
}

void ug_wave_out::WriteOut() {
  const std::int64_t frameBytes = channels_ * bits_ / 8;
  const std::int64_t room = kLargestWaveData / frameBytes * frameBytes;
  const std::uint8_t* data = nullptr;
  while (const std::int32_t n = ring_->PeekContiguous(data)) {
    // Past what the header's 32-bit sizes can count, frames are left out.
    const std::int64_t kept = std::min<std::int64_t>(n, room - bytesWritten_);
    if (kept < n) lostFrames_.fetch_add((n - kept) / frameBytes, std::memory_order_relaxed);
    if (failure_.load(std::memory_order_relaxed) == kNoFailure && kept > 0) {
      if (file_.Write(data, kept))
        bytesWritten_ += kept;
      else
        failure_.store(kWriteFailed, std::memory_order_relaxed);
    }
    ring_->Skip(n);
  }
}

void ug_wave_out::FinishFile() {
  if (!file_.IsOpen()) return;
  WriteOut();
  if (!file_.Failed()) {
    // Frames still missing at the end are silence too: the file keeps the length it was given.
    static constexpr std::array<std::uint8_t, wave_out::kChunkFrames * 8> kSilence{};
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

void ug_wave_out::Close() {
  worker_.Remove(this);
  FinishFile();
  if (failure_.load() != kNoFailure && !failureReported_) {
    failureReported_ = true;
    ShowNow(failure_.load() == kHeaderFailed ? u"Error writing file header"
                                             : u"Error writing file");
  }
  ReportTake();
  if (const std::int64_t lost = lostFrames_.exchange(0)) {
    ShowNow(u"The file " + platform::Utf8ToUtf16(file_.Path().string()) + u" holds " +
            platform::Utf8ToUtf16(std::to_string(lost)) +
            u" frames of silence where the sound came faster than the disk took it.");
  }
  if (stats_ && mode_ != 1) {
    const double rendered = static_cast<float>(static_cast<double>(Clock()) / SampleRate());
    const double took = wave_out::StatsSeconds() - started_;
    // A clock that has not moved divides as a microsecond, never by zero.
    ShowNow(wave_out::Number(rendered) + u" seconds of sound rendered in " +
            wave_out::Number(took) + u"s.  Efficiency = " +
            wave_out::Number(rendered * 100.0 / std::max(took, 1e-6)) + u"\n");
  }
  ug_base::Close();
}

void ug_wave_out::ReportTake() {
  if (report_.empty()) return;
  // A take kept aside is news; one that replaced a file is what the user asked for, on record.
  if (file_.Replaced())
    platform::LogMessageBoxText(ModuleName() + u" : " + report_);
  else
    ShowNow(report_);
  report_.clear();
}

void ug_wave_out::ShowNow(const std::u16string& text) {
  platform::MessageBox(ModuleName() + u" : " + text, platform::MB_OK);
}

}  // namespace quillon
