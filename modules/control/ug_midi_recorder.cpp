#include "modules/control/ug_midi_recorder.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engine/master/IQnAudioMaster.h"
#include "engine/master/IQnShellDsp.h"
#include "engine/module/PlugConnection.h"
#include "engine/module/ModuleClass.h"
#include "modules/control/MidiTakeRepair.h"
#include "modules/control/StandardMidiFile.h"
#include "platform/files/GoneFolders.h"
#include "platform/gui/MessageBox.h"
#include "platform/text/TextCodec.h"

namespace quillon {
namespace {
constexpr const char16_t* kWriteError = u"Error writing file";
constexpr std::int32_t kLongestRecordedMessage = 4;  // longer ones are SysEx
constexpr std::int32_t kFileName = 0;
}  // namespace

QUILLON_REGISTER_MODULE(ug_midi_recorder, u"MIDI Recorder", 481, 32829, ModuleFlag::onStructure);

ug_midi_recorder::ug_midi_recorder() = default;

ug_midi_recorder::~ug_midi_recorder() {
  // An engine dropped without Close still leaves a finished file.
  if (file_.IsOpen()) Close();
}

void ug_midi_recorder::ListInterface(PinList& pins) {
  pins.TextIn(u"File Name", &fileName_)
      .Default(u"quillon")
      .List(u"mid")
      .Filename()
      .Notes(u"A MIDI (*.mid) file.");
  pins.MidiIn(u"MIDI In");
  pins.EnumIn(u"Channel", &channel_)
      .Default(u"-1")
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange)
      .Notes(u"MIDI Channel");
}

std::int32_t ug_midi_recorder::Open() {
  ug_base::Open();
  // The engine sends pin values only once it runs; the name's source holds it already.
  UPlug* name = Plug(kFileName);
  if (name && !name->connections.empty()) name->CopyValueFrom(*name->connections.front()->from);
  StartFile();
  return 0;
}

void ug_midi_recorder::Close() {
  FinishFile();
  ug_base::Close();
}

void ug_midi_recorder::StartFile() {
  if (file_.IsOpen()) FinishFile();  // opened again without a Close: the earlier take is finished
  previousMs_ = 0;
  byteCount_ = 0;
  writeFailed_ = false;
  written_ = {};
  flushed_ = {};
  flushPace_.Reset();
  dropped_.store(0, std::memory_order_relaxed);
  ring_.Reset();
  const std::u16string name = platform::LastPathComponent(fileName_);
  // The data folder exists once the plug-in has written anything; a first take may make it, but
  // not again where it went away from under a take.
  platform::MakeFolderUnlessGone(
      platform::NativePath(AudioMaster()->Shell()->GetPluginDataFolder()));
  if (name.empty()) {
    MessageBoxToGui(u"File open error : " + fileName_, platform::MB_OK);
    return;
  }
  if (!AudioMaster()->OpenResolvedFile(file_, name, u"mid", platform::FileMode::createWrite)) {
    MessageBoxToGui(platform::TakeOpenErrorText(file_.Path(), errno), platform::MB_OK);
    return;
  }
  // Length 0 until Close knows it; a crash before then leaves a take RepairMidiTake knows.
  const auto placeholder = SmfHeaders(0);
  WriteReporting(placeholder.data(), kSmfHeaderBytes, true);
  ReportRecovered(platform::RecoverLeftovers(file_.Path(), RepairMidiTake));
  worker_.Add(this);
}

void ug_midi_recorder::FinishFile() {
  if (!file_.IsOpen()) return;
  worker_.Remove(this);
  Poll();  // what the worker had not written yet; no block runs now
  if (!writeFailed_) {
    writeFailed_ = !file_.Write(kSmfEndOfTrack.data(), kSmfEndOfTrack.size());
    if (!writeFailed_) byteCount_ += kSmfEndOfTrack.size();
  }
  if (writeFailed_) ShowNow(kWriteError);
  const auto writeHeaders = [&](platform::File&) {
    const auto headers = SmfHeaders(byteCount_);
    WriteReporting(headers.data(), 14, false, 0);
    WriteReporting(headers.data() + 14, 8, false, 14);
  };
  // Cut short, the headers count the whole events that reached the disk, as after a crash.
  const auto onDisk = [&] {
    return platform::TakeLength{flushed_.Events(), u"events",
                                static_cast<double>(flushed_.Milliseconds()) / 1000};
  };
  const platform::TakeEnd end = platform::FinishTake(file_, writeHeaders, RepairMidiTake, onDisk);
  // A take that replaced a file is what the user asked for, on record; anything else is news.
  if (file_.Replaced())
    platform::LogMessageBoxText(ModuleName() + u" : " + end.text);
  else if (!end.text.empty())
    ShowNow(end.text);
  if (const std::int32_t lost = dropped_.exchange(0)) {
    ShowNow(std::u16string(u"The file ") + platform::Utf8ToUtf16(file_.Path().string()) +
            u" misses " + platform::Utf8ToUtf16(std::to_string(lost)) +
            u" MIDI messages: they came faster than the disk took them.");
  }
}

void ug_midi_recorder::WriteReporting(const void* bytes, std::int32_t count, bool fromAudioSide,
                                      std::int64_t offset) {
  if (offset < 0 ? file_.Write(bytes, count) : file_.WriteAt(offset, bytes, count)) return;
  if (fromAudioSide)
    MessageBoxToGui(kWriteError, platform::MB_OK);
  else
    ShowNow(kWriteError);
}

void ug_midi_recorder::ReportRecovered(const std::vector<platform::LeftoverOutcome>& outcomes) {
  for (const platform::LeftoverOutcome& outcome : outcomes)
    ShowNow(platform::LeftoverText(outcome));
}

void ug_midi_recorder::ShowNow(const std::u16string& text) {
  platform::MessageBox(ModuleName() + u" : " + text, platform::MB_OK);
}

void ug_midi_recorder::HandleEvent(TimedEvent* event) {
  if (event->type != UET_EVENT_MIDI) {
    ug_base::HandleEvent(event);
    return;
  }
  if (event->parm2 > kLongestRecordedMessage || event->parm2 <= 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(event->PayloadBytes());
  WriteEvent(event->time, {bytes, static_cast<std::size_t>(event->parm2)});
}

void ug_midi_recorder::WriteEvent(std::int64_t time, std::span<const std::uint8_t> message) {
  if (!file_.IsOpen()) return;
  const auto rate = static_cast<std::int64_t>(SampleRate());
  if (rate <= 0) return;
  const auto ms = static_cast<std::uint32_t>((time * 1000) / rate);
  std::uint8_t event[kSmfMaxEventBytes];
  const std::int32_t n = EncodeSmfEvent(ms - previousMs_, message, event);
  if (n == 0) return;
  if (ring_.FreeSpace() < n) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  ring_.Write(n, event);
  ring_.Publish();
  previousMs_ = ms;
  worker_.WakeIfAsleep();
}

bool ug_midi_recorder::Poll() {
  if (!ring_.IsEmpty()) recentWork_.Found();
  const std::uint8_t* data = nullptr;
  while (const std::int32_t n = ring_.PeekContiguous(data)) {
    // After a failed write the file's length no longer matches the count: the rest is dropped.
    if (!writeFailed_) {
      writeFailed_ = !file_.Write(data, n);
      if (!writeFailed_) {
        byteCount_ += static_cast<std::uint32_t>(n);
        written_.Add({data, static_cast<std::size_t>(n)});
      }
    }
    ring_.Skip(n);
  }
  // Whole events only are in the ring, so the file ends with one here.
  if (!writeFailed_ && flushPace_.Due(byteCount_, 0)) {
    flushPace_.Flushed(byteCount_);
    writeFailed_ = !file_.Sync();
    if (!writeFailed_) flushed_ = written_;
  }
  return true;
}

std::chrono::milliseconds ug_midi_recorder::NextPoll(std::chrono::milliseconds interval) {
  return ring_.IsEmpty() ? flushPace_.NextPoll(recentWork_.NextPoll(interval)) : interval;
}

}  // namespace quillon
