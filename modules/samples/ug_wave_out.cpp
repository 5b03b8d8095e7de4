/*
 * Turns blocks of float samples into interleaved frames for a WaveTake, which takes over the file
 * once its header is written. Open settles the format, the matching Record instantiation and the
 * ring size, and calls StartFile last, because StartFile builds the take from those fields and
 * puts EmptyProcess back when it makes none. Record relies on that order: it uses take_ without a
 * null check. Recording stops through the timed StopRecording, through a failure that Record
 * notices, or through EndTake, which Open, Close and the destructor share.
 */
#include "modules/samples/ug_wave_out.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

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
// In samples of the engine clock: pin changes up to and including this time count as the start-up
// values that Open has already copied, so they raise no restart message.
constexpr std::int64_t kLatestPinValueTime = 5;
constexpr const char16_t* kFileNameNotes =
    u"Enter the .WAV filename.  Check the menu 'Audio - Preferences' for the default directory.";
constexpr const char16_t* kLengthNotes = u"Sets length of WAV file, in seconds";
// Frames converted per pass of Record; it bounds the stack buffer there, whatever the block size.
constexpr std::int32_t kChunkFrames = 256;

// Folds only A to Z before comparing, so "Take.WAV" is left alone and does not become
// "Take.WAV.wav". A name of under four characters cannot match, and the early return keeps the
// substr position from wrapping below zero.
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

// The choice is made at compile time, so the per-sample loop in Record carries no format test.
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
  // The clamp comes before the scaling so that the cast stays in range: 1.0 becomes 0.999 x 32768
  // = 32735.232, stored as 32735, where an unclamped 32768 would not fit 16 bits. Infinities end
  // at the same limits, and 0.5 gives 16384.
  return static_cast<std::int16_t>(std::nearbyint(std::clamp(x, -0.999f, 0.999f) * 32768.0f));
}

// Finite values beyond full scale pass unchanged, so 1.5 is stored as 1.5; only NaN and the
// infinities are replaced.
float WaveSampleFloat(float x) {
  if (std::isnan(x)) return 0.0f;
  return std::isinf(x) ? std::copysign(1.0f, x) : x;
}

ug_wave_out::ug_wave_out() { AddFlags(DspFlag::polyStop); }

ug_wave_out::~ug_wave_out() {
  // An engine dropped without Close still leaves a finished file.
  EndTake();
}

// The order of the calls sets the pin numbers, which must agree with enum Pin: the first three are
// common, and the fourth is the format for the recorder but the mode otherwise.
void ug_wave_out::ListPins(PinList& pins, bool recorder) {
  pins.AudioIn(u"Left (Mono)", &left_).Linear();
  pins.AudioIn(u"Right", &right_).Linear();
  pins.TextIn(u"File Name", &fileName_)
      .Default(u"Wavefile")
      .List(u"wav")
      .Filename()
      .Notes(wave_out::kFileNameNotes);
  // A lambda because the same pin is listed at two different places: fourth for the recorder, last
  // for the other module.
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
  // Opened again without a Close: the earlier take ends first.
  EndTake();
  // The engine sends pin values only once it runs; their sources hold them already.
  for (const auto& plug : Plugs())
    if (plug->IsInput() && plug->datatype != kDtAudio && !plug->connections.empty())
      plug->CopyValueFrom(*plug->connections.front()->from);
  // The system's wave player is not here: the take is written, never played.
  if (play_) MessageBoxToGui(kNoPlayerText, platform::MB_OK | platform::MB_ICONWARNING);
  // Cleared for each take, so that a failure in an earlier run does not silence the report of a
  // new one.
  failureReported_ = false;
  owner_ = AudioMaster()->Shell();
  channels_ = Plug(kRight)->HasRealConnection() ? 2 : 1;
  bits_ = format_ == 1 ? 32 : 16;
  rate_ = SampleRate();
  // The default for modes that record nothing; only mode 0 replaces it below.
  SetProcessFunction(&ug_base::EmptyProcess);
  // The recorder has no mode pin and sets mode_ to 0 in its constructor, so it takes this branch
  // on each Open.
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
  // Clamped while still a double, so the cast cannot overflow. Stereo float at 44100 Hz needs
  // 44100 x 2 x 4 x 10 = 3528000 bytes, which lies within the bounds; a mode that records nothing
  // gets the least size.
  ringBytes_ = static_cast<std::int32_t>(std::clamp(ringBytes, static_cast<double>(kLeastRingBytes),
                                                    static_cast<double>(kMostRingBytes)));
  // Close reads started_ under the same mode test, so the two conditions must change together.
  if (mode_ != 1) {
    started_ = wave_out::StatsSeconds();
    const auto length = static_cast<std::int64_t>(std::trunc(SampleRate() * seconds_));
    // At `length` the frames 0 to length - 1 are in: exactly the length asked for.
    if (length > 0) AddTimedCall<&ug_wave_out::StopRecording>(Clock() + length);
  }
  // Called in each mode, and after the process function is chosen: on failure it installs
  // EmptyProcess, which an earlier call would have seen overwritten.
  StartFile();
  return 0;
}

void ug_wave_out::StartFile() {
  std::u16string name = platform::LastPathComponent(fileName_);
  if (name.empty()) {
    // No take exists on this path, so Record must not stay installed.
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
  platform::File file;
  const bool opened =
      AudioMaster()->OpenResolvedFile(file, name, u"wav", platform::FileMode::createWrite);
  // Saved at once, before another library call can overwrite errno.
  const int openError = errno;
  // The write is tried only after a successful open, and opened then tells which of the two
  // messages applies.
  if (!opened || !file.Write(room.data(), kWaveHeaderBytes)) {
    MessageBoxToGui(opened ? std::u16string(u"Error writing file")
                           : platform::TakeOpenErrorText(file.Path(), openError),
                    platform::MB_OK);
    file.Close();
    AudioMaster()->RequestStop();
    SetProcessFunction(&ug_base::EmptyProcess);
    return;
  }
  // Must come before the take is built, since the move below empties file and its path is needed
  // here.
  for (const platform::LeftoverOutcome& outcome :
       platform::RecoverLeftovers(file.Path(), RepairWaveTake))
    ShowNow(platform::LeftoverText(outcome));
  take_ = std::make_unique<WaveTake>(std::move(file), channels_, bits_, rate_, ringBytes_,
                                     ModuleName());
}

void ug_wave_out::OnPlugStateChange(std::int64_t, UPlug* plug, std::int32_t) {
  if (Clock() <= wave_out::kLatestPinValueTime) return;  // the project's own values, taken at Open
  if (plug->id == kFileName || plug->id == kModeOrFormat)
    MessageBoxToGui(u"For change to take effect, Restart sound", platform::MB_OK);
}

// Runs on the audio thread with take_ set. Sample and Channels must match the bits_ and channels_
// the take was built with, which Open ensures by choosing the instantiation from those two fields.
template <typename Sample, int Channels>
void ug_wave_out::Record(std::int32_t offset, std::int32_t count) {
  // Checked once per block, so a failed write shows up at the next block; that block is dropped
  // and later ones go to EmptyProcess.
  if (take_->Failed() != WaveTake::kNoFailure) {
    ReportFailure();
    SetProcessFunction(&ug_base::EmptyProcess);
    return;
  }
  const bool offline = AudioMaster()->Shell()->RendersOffline();
  // A fixed array on the stack, so converting allocates nothing; stereo float takes 256 x 2 x 4 =
  // 2048 bytes.
  std::array<Sample, wave_out::kChunkFrames * Channels> frames;
  while (count > 0) {
    // A block of 600 frames goes out as 256, 256 and 88.
    const std::int32_t n = std::min(count, wave_out::kChunkFrames);
    for (std::int32_t i = 0; i < n; ++i) {
      // Frames are interleaved: in stereo, frame 3 fills entries 6 (left) and 7 (right).
      frames[i * Channels] = wave_out::Converted<Sample>(left_[offset + i]);
      if constexpr (Channels == 2)
        frames[i * 2 + 1] = wave_out::Converted<Sample>(right_[offset + i]);
    }
    // The length is in frames, not samples; n may be less than the buffer holds.
    take_->Put(frames.data(), n, offline);
    offset += n;
    count -= n;
  }
}

// Runs at the time Open scheduled. The process function goes first, so no block is put after Stop;
// take_ can be null here, because the call stays scheduled even when StartFile made no take.
void ug_wave_out::StopRecording() {
  SetProcessFunction(&ug_base::EmptyProcess);
  if (take_) take_->Stop();
}

// Needs take_ set. The flag allows one message per take, and EndTake hands it on to WaveTake::End.
void ug_wave_out::ReportFailure() {
  if (failureReported_) return;
  failureReported_ = true;
  MessageBoxToGui(take_->Failed() == WaveTake::kHeaderFailed ? u"Error writing file header"
                                                             : u"Error writing file",
                  platform::MB_OK);
  AudioMaster()->RequestStop();
}

void ug_wave_out::Close() {
  EndTake();
  if (stats_ && mode_ != 1) {
    // Clock 176400 at 44100 Hz is 4 s of sound; rendered in 0.5 s, that shows an efficiency of 4 x
    // 100 / 0.5 = 800.
    const double rendered = static_cast<float>(static_cast<double>(Clock()) / SampleRate());
    const double took = wave_out::StatsSeconds() - started_;
    // A clock that has not moved divides as a microsecond, never by zero.
    ShowNow(wave_out::Number(rendered) + u" seconds of sound rendered in " +
            wave_out::Number(took) + u"s.  Efficiency = " +
            wave_out::Number(rendered * 100.0 / std::max(took, 1e-6)) + u"\n");
  }
  ug_base::Close();
}

// Does nothing when StartFile made no take, so callers need not check first.
void ug_wave_out::EndTake() {
  if (!take_) return;
  WaveTake::End(std::move(take_), failureReported_, platform::CurrentSpeaker(), owner_);
}

void ug_wave_out::ShowNow(const std::u16string& text) {
  platform::MessageBox(ModuleName() + u" : " + text, platform::MB_OK);
}

}  // namespace quillon
