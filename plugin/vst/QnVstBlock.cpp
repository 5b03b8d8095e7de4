// QnVst: one host block, MIDI across the plug-in boundary, host time info, and the suspend and
// resume hand-shakes with the audio thread.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "engine/master/QnAudioMaster.h"
#include "engine/midi/MidiStatus.h"
#include "platform/dsp/AudioPath.h"
#include "platform/dsp/DenormalGuard.h"
#include "platform/gui/MessageBox.h"
#include "platform/threads/Locks.h"
#include "platform/vst2/Opcodes.h"
#include "plugin/io/ug_vst_in.h"
#include "plugin/io/ug_vst_out.h"
#include "plugin/vst/QnVst.h"

namespace quillon {
namespace {

using namespace vst2;

constexpr int kHandshakePolls = 1000;
constexpr std::chrono::milliseconds kPollInterval{5};
// Host time info the engine's clients use: tempo, position, transport state and its changes.
constexpr std::int32_t kTimeInfoRequest =
    kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying | kVstTransportChanged;
// A host SysEx longer than this is not a message any module reads; it is dropped.
constexpr std::int32_t kMaxHostSysex = 65536;
constexpr std::uint8_t kAllSoundOff[3] = {midi::kControlChange, 0x78, 0x00};

// Marks the block in progress for the GUI thread's hand-shake, however the block ends. Setting it
// is ordered before the block reads `running_` (the GUI thread clears that, then waits for this
// flag); clearing it needs only to publish the block's work, so it is a release, not a fence.
class InsideBlock {
 public:
  explicit InsideBlock(std::atomic<bool>& flag) : flag_(flag) { flag_.store(true); }
  ~InsideBlock() { flag_.store(false, std::memory_order_release); }
  InsideBlock(const InsideBlock&) = delete;
  InsideBlock& operator=(const InsideBlock&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

// Each call's last act lets go of the instance: a close may have left it to this block, and
// the worker then deletes it.
QUILLON_AUDIO_PATH void QnVst::processReplacing(float** inputs, float** outputs,
                                                std::int32_t sampleFrames) {
  inBlockCall_.store(true);
  replacing_.store(true, std::memory_order_relaxed);
  RunBlock(inputs, outputs, sampleFrames);
  inBlockCall_.store(false);
}

QUILLON_AUDIO_PATH void QnVst::process(float** inputs, float** outputs, std::int32_t sampleFrames) {
  inBlockCall_.store(true);
  replacing_.store(false, std::memory_order_relaxed);
  RunBlock(inputs, outputs, sampleFrames);
  replacing_.store(true, std::memory_order_relaxed);
  inBlockCall_.store(false);
}

std::int32_t QnVst::processEvents(VstEvents* events) {
  const std::int32_t n = eventListCount_.load(std::memory_order_relaxed);
  if (events == nullptr || n >= kMaxEventLists) return 1;
  eventLists_[static_cast<std::size_t>(n)] = events;
  eventListCount_.store(n + 1, std::memory_order_relaxed);
  return 1;
}

std::int32_t QnVst::HostInputChannels() const {
  const std::int32_t arranged =
      inputArrangement_ != nullptr ? inputArrangement_->numChannels : cEffect.numInputs;
  return std::clamp(arranged, 0, cEffect.numInputs);
}

std::int32_t QnVst::HostOutputChannels() const {
  const std::int32_t arranged =
      outputArrangement_ != nullptr ? outputArrangement_->numChannels : cEffect.numOutputs;
  return std::clamp(arranged, 0, cEffect.numOutputs);
}

void QnVst::SilenceOutputs(float** outputs, std::int32_t sampleFrames) {
  if (outputs == nullptr || sampleFrames <= 0) return;
  for (std::int32_t c = 0; c < HostOutputChannels(); ++c)
    if (outputs[c] != nullptr) std::fill_n(outputs[c], sampleFrames, 0.0f);
}

QUILLON_AUDIO_PATH void QnVst::RunBlock(float** inputs, float** outputs,
                                        std::int32_t sampleFrames) {
  blockThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  // The block's own host calls come before and after its hand-shake: the host may hold the lock
  // its callback takes while it suspends or resumes us. A display update goes only where the
  // host plays on the thread it drives us from.
  SendPendingHostCalls(app_.IsGuiThread());
  const HostReading reading = ReadHost();
  if (RunEngine(inputs, outputs, sampleFrames, reading)) sendVstEventsToHost(outgoing_.Events());
  AwaitRestart();
}

QUILLON_AUDIO_PATH QnVst::HostReading QnVst::ReadHost() {
  HostReading reading;
  if (paceReset_.load(std::memory_order_relaxed) && paceReset_.exchange(false)) pace_.Reset();
  if (!running_.load()) return reading;
  // The host's time info every block its modules want it, and whenever the pace is due a reading
  // (for the host's system time), with the process level.
  reading.timeWanted = timeInfoWanted_.load(std::memory_order_acquire);
  const bool paceDue = pace_.Due();
  if (!reading.timeWanted && !paceDue) return reading;
  const VstTimeInfo* info =
      getTimeInfo(kVstNanosValid | (reading.timeWanted ? kTimeInfoRequest : 0));
  if (info != nullptr) {
    reading.time = *info;
    reading.timed = true;
  }
  if (paceDue) {
    pace_.Time(info != nullptr && (info->flags & kVstNanosValid) != 0
                   ? std::optional<double>(info->nanoSeconds * 1e-9)
                   : std::nullopt);
    offline_ = callHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline;
  }
  return reading;
}

QUILLON_AUDIO_PATH bool QnVst::RunEngine(float** inputs, float** outputs, std::int32_t sampleFrames,
                                         const HostReading& reading) {
  InsideBlock inside(insideBlock_);
  // The engine is read only once running is seen set: the GUI thread changes it only while
  // running is clear and no block is inside.
  QnAudioMaster* engine = running_.load() ? app_.Engine() : nullptr;
  if (engine == nullptr || sampleFrames <= 0) {
    if (IsReplacing()) SilenceOutputs(outputs, sampleFrames);
    HoldHostMidi();
    eventListCount_.store(0, std::memory_order_relaxed);
    return false;
  }
  // One guard for the whole block: the time-info clients run outside the engine's own.
  platform::DenormalGuard denormals;
  if (reading.timeWanted && reading.timed) engine->UpdateTimeInfoClients(reading.time);
  pace_.Sound(sampleFrames, getSampleRate());
  app_.SetRenderPace(offline_ || pace_.MayWait(), pace_.Ahead());
  if (vstOut_ != nullptr)
    vstOut_->SetHostBuffers(outputs, outputs != nullptr ? HostOutputChannels() : 0);
  if (vstIn_ != nullptr)
    vstIn_->SetHostBuffers(inputs, inputs != nullptr ? HostInputChannels() : 0);
  // Events the GUI thread made since the last block; then the spilled MIDI, then this block's.
  engine->Events().AdoptGrowth();
  const std::uint64_t held = midiHeldBlocks_.load(std::memory_order_relaxed);
  SendHostEventsIntoGraph(sampleFrames);
  const bool ran = engine->Process(sampleFrames);
  // What it reported of the held MIDI is published with it.
  if (midiPlayedBlocks_.load(std::memory_order_relaxed) != held)
    midiPlayedBlocks_.store(held, std::memory_order_release);
  eventListCount_.store(0, std::memory_order_relaxed);
  app_.OnBlockRan(sampleFrames);
  if (!ran) {
    // Something below threw: this block is silence (the engine told the user once).
    if (IsReplacing()) SilenceOutputs(outputs, sampleFrames);
    return false;
  }
  if (vstOut_ == nullptr || vstOut_->Fifo().IsEmpty()) return false;
  // The events keep their bytes: the host reads them once the engine may be gone.
  SendMidiToHost(vstOut_->Fifo(), vstOut_->Clock() - sampleFrames, sampleFrames);
  return outgoing_.Count() > 0;
}

// With no engine to take them, the host's events that set state wait for the next one.
QUILLON_AUDIO_PATH void QnVst::HoldHostMidi() {
  const std::int32_t lists = eventListCount_.load(std::memory_order_relaxed);
  bool kept = false;
  for (std::int32_t l = 0; l < lists; ++l) {
    VstEvents* events = eventLists_[static_cast<std::size_t>(l)];
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
      const VstEvent* event = eventAt(*events, static_cast<std::size_t>(i));
      if (event != nullptr && event->type == kVstMidiType)
        kept |= heldMidi_.Hold(reinterpret_cast<const std::uint8_t*>(
            reinterpret_cast<const VstMidiEvent*>(event)->midiData));
    }
  }
  if (kept)
    midiHeldBlocks_.store(midiHeldBlocks_.load(std::memory_order_relaxed) + 1,
                          std::memory_order_release);
}

// A SysEx whose count or bytes the host got wrong is skipped. What waited from blocks that had no
// engine goes first, at the block's start.
QUILLON_AUDIO_PATH void QnVst::SendHostEventsIntoGraph(std::int32_t sampleFrames) {
  if (vstIn_ == nullptr) return;
  const std::int64_t now = vstOut_ != nullptr ? vstOut_->Clock() : vstIn_->Clock();
  vstIn_->BeginHostBlock(now);
  heldMidi_.Release([&](const std::uint8_t* bytes) { vstIn_->SendMidi(now, bytes, 3); });
  const std::int32_t lists = eventListCount_.load(std::memory_order_relaxed);
  for (std::int32_t l = 0; l < lists; ++l) {
    VstEvents* events = eventLists_[static_cast<std::size_t>(l)];
    for (std::int32_t i = 0; i < events->numEvents; ++i) {
      const VstEvent* event = eventAt(*events, static_cast<std::size_t>(i));
      if (event == nullptr) continue;
      const std::int64_t time = now + std::clamp(event->deltaFrames, 0, sampleFrames - 1);
      if (event->type == kVstMidiType) {
        vstIn_->SendMidi(time, reinterpret_cast<const VstMidiEvent*>(event)->midiData, 3);
      } else if (event->type == kVstSysExType) {
        const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(event);
        if (sysex->sysexDump != nullptr && sysex->dumpBytes > 0 &&
            sysex->dumpBytes <= kMaxHostSysex)
          vstIn_->SendMidi(time, sysex->sysexDump, sysex->dumpBytes);
      }
    }
  }
}

void QnVst::SendMidiToHost(TimedMidiFifo& fifo, std::int64_t blockStart, std::int32_t count) {
  outgoing_.Clear();
  while (!fifo.IsEmpty()) {
    const auto delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(fifo.PeekTime()) -
                                                 static_cast<std::uint32_t>(blockStart));
    if (delta >= count) break;
    TimedMidiFifo::Record record;
    const std::int32_t advance = fifo.Read(record);
    const std::uint8_t* bytes = record.first;
    std::int32_t length = record.length;
    if (record.second != nullptr && record.secondSize > 0) {
      const auto room = static_cast<std::int32_t>(sysexScratch_.size());
      const std::int32_t first = std::min(record.firstSize, room);
      const std::int32_t second = std::min(record.secondSize, room - first);
      std::memcpy(sysexScratch_.data(), record.first, static_cast<std::size_t>(first));
      std::memcpy(sysexScratch_.data() + first, record.second, static_cast<std::size_t>(second));
      bytes = sysexScratch_.data();
      length = first + second;
    }
    fifo.Advance(advance);
    if (length <= 0) continue;
    const std::int32_t deltaFrames = std::max(delta, 0);
    if (bytes[0] == midi::kSysEx) {
      outgoing_.AddSysex(deltaFrames, bytes, length);
    } else {
      outgoing_.AddMidi(deltaFrames, bytes, length);
    }
  }
}

void QnVst::RegisterVstInput(ug_vst_in* module, bool add) {
  if (add) {
    vstIn_ = module;
  } else if (vstIn_ == module) {
    vstIn_ = nullptr;
  }
}

void QnVst::RegisterVstOutput(ug_vst_out* module, bool add) {
  if (add) {
    vstOut_ = module;
  } else if (vstOut_ == module) {
    vstOut_ = nullptr;
  }
}

bool QnVst::StartOutputFade(bool fadeOut) {
  if (vstOut_ == nullptr) return false;
  vstOut_->StartFade(fadeOut);
  return true;
}

bool QnVst::StopBlocks(std::u16string_view timeoutMessage) {
  running_.store(false);
  if (platform::WaitUntil([this] { return !insideBlock_.load(); }, kHandshakePolls, kPollInterval))
    return true;
  platform::MessageBox(timeoutMessage, platform::MB_OK | platform::MB_ICONERROR);
  return false;
}

void QnVst::suspend() { SuspendBlocks(); }

bool QnVst::SuspendBlocks() {
  const bool stopped = StopBlocks(u"Timeout during suspend()");
  hostResumed_.store(false);
  app_.MarkEngineStopped();
  return stopped;
}

void QnVst::resume() {
  const bool stopped = StopBlocks(u"Timeout during resume()");
  hostResumed_.store(true);
  // The host starts its blocks afresh, at their own pace.
  paceReset_.store(true);
  if (top_ != nullptr && top_->HasUsedMidiInput()) wantEvents(1);
  // A restart asked for while no block ran waits for no fade, nor does a stop or restart that
  // waited for the blocks to stop: it happens here. Each is taken whatever the others say.
  const bool asked = restartOnResume_.load();
  const bool pending = app_.TakeRestartPending();
  const bool waiting = app_.TakeEngineWork();
  if (!stopped) {
    // A block still inside uses the graph: it is rebuilt, as a stop is done, by the first tick
    // that finds the blocks stopped, and blocks run again from then on.
    app_.StopForRestart();
    return;
  }
  const bool rebuild = asked || pending || waiting;
  if (rebuild) app_.ShutdownGraph();
  eventListCount_.store(0, std::memory_order_relaxed);
  StartBlocks(rebuild);
}

// The "fade" that asked for it may be read before the reports after it: the document first takes
// the host's values and program the old engine had, which the new one starts from.
void QnVst::RestartEngine() {
  if (!hostResumed_.load()) return;
  OnDspReportsRead();
  StartBlocks(true);
}

void QnVst::StartBlocks(bool rebuilt) {
  app_.SetSampleRate(getSampleRate());
  app_.EnsureEngineStarted();
  app_.EnableOwnTicks();
  // Host changes that waited while no engine could take them reach this one before its first
  // block.
  ApplyDeferredHostChanges();
  if (!rebuilt && vstIn_ != nullptr) {
    const std::int64_t now = vstOut_ != nullptr ? vstOut_->Clock() : vstIn_->Clock();
    vstIn_->SendMidi(now, kAllSoundOff, sizeof kAllSoundOff);
  }
  restartOnResume_.store(false);
  replacing_.store(true, std::memory_order_relaxed);
  running_.store(true);
}

void QnVst::setSampleRate(float rate) {
  if (!hostRate_.Accepts(rate, sampleRate) || rate == sampleRate) return;
  AudioEffectX::setSampleRate(rate);
  restartOnResume_.store(true);
}

void QnVst::setBlockSize(std::int32_t size) {
  if (size == blockSize) return;
  AudioEffectX::setBlockSize(size);
  restartOnResume_.store(true);
}

}  // namespace quillon
